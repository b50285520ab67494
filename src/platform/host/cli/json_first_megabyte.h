#pragma once
// --json: the device drivers, the interrupt vectors and free memory of the first megabyte
// ("devices", "vectors", "memory"), the warnings of their walks ("warnings"), and the
// vectors each program hooks ("hooks").
#include <nlohmann/json_fwd.hpp>

#include "platform/host/cli/image_report.h"

void addFirstMegabyteFields(nlohmann::ordered_json& document, const ImageReport& report);
// ["1C", "2F"]
nlohmann::ordered_json hooksField(const std::vector<uint8_t>& hooks);
