#pragma once
// --json: where the memory came from, in the document's "source" object: a built-in
// machine, a file (or standard input), or a running QEMU over QMP with the guest's
// status before and how long it was stopped for the snapshot.
#include <nlohmann/json_fwd.hpp>

#include "platform/host/cli/image_report.h"

nlohmann::ordered_json sourceJson(const ImageSource& source);
