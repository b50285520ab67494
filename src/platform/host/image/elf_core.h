#pragma once
// ELF core files (QEMU's dump-guest-memory, libvirt's virsh dump --memory-only,
// VirtualBox's debugvm dumpvmcore): the PT_LOAD segments carry the guest's physical
// addresses in p_paddr, and the first megabyte of the image is taken from them, as many
// segments as the file has, in any order. Read with the system's <elf.h> definitions.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/image/byte_source.h"
#include "platform/host/image/image_file.h"

// More segments than this in the first megabyte: not a PC's core (real dumps have a few).
constexpr size_t mostSegmentsInImage = 4096;

// Fills image (linear 0 up to the end of the last byte any segment holds; holes read as
// FFh) and load's format, pieces and holes from the core in source, whose first bytes
// are head. A byte is taken from the first segment in the program header table that
// holds it; bytes past a segment's p_filesz are not in the file. False with the reason:
// not a little-endian core, tables or segments past the end of the data (naming the
// first missing byte), no segment below 10FFF0h.
bool readElfCore(ByteSource& source, const std::vector<uint8_t>& head, std::vector<uint8_t>& image,
                 ImageLoad& load, std::string& error);
