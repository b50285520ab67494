#pragma once
// What a dump lacks of upper memory, from a machine with DOS=UMB:
// - a dump that stops below upper memory (640 KB is what DOSBox's debugger and most
//   dumpers write): the list of lists names an upper chain that the image does not hold;
// - a dump of physical memory from a machine whose memory manager (EMM386, JEMMEX) maps
//   RAM into upper memory by paging: the image holds the chain's address, but what lies
//   there physically is no MCB.
// Either way the programs loaded high are not in the image.
#include "platform/host/image/image_file.h"

// On the current PC, with its list of lists set: the upper chain at LoL+66h, where the
// conventional chain ends just below it, followed until a block lies outside the image
// (load.upperMemoryMissing) or, for a view that is not the CPU's, holds no MCB
// (load.upperMemoryUnmapped). Nothing when there is no upper memory or the chain is whole
// in the image; in the CPU's view a block without an MCB is a damaged chain, the scan's
// to report.
void findWhatUpperMemoryLacks(ImageLoad& load);
