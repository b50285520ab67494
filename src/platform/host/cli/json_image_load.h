#pragma once
// --json: what loading an image file found, in the document's "image" object: the format,
// where each part of the first megabyte came from, what is absent, and programs loaded
// high that the dump leaves out.
#include <nlohmann/json_fwd.hpp>

#include "platform/host/image/image_file.h"

void addImageLoadFields(nlohmann::ordered_json& image, const ImageLoad& load);
