#pragma once
// A dump that stops below upper memory (640 KB is what DOSBox's debugger and most dumpers
// write) from a machine with DOS=UMB: the list of lists names an upper chain that the
// image does not hold, so the programs loaded high are not in it.
#include <optional>

#include "platform/host/image/image_file.h"

// On the current PC, with its list of lists set: the upper chain at LoL+66h, where the
// conventional chain ends just below it, followed until a block lies outside the image.
// Nothing when there is no upper memory, when the chain is whole in the image, or when a
// block in the image is no MCB (a damaged chain is the scan's to report).
std::optional<UpperMemoryMissing> findUpperMemoryMissing(const ImageLoad& load);
