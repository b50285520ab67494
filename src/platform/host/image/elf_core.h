#pragma once
// ELF core files (QEMU's dump-guest-memory, libvirt's virsh dump --memory-only,
// VirtualBox's debugvm dumpvmcore), read as the CPU saw memory: a core written with paging
// (dump-guest-memory -p) is placed by p_vaddr; one without is placed by p_paddr and, when
// QEMU's CPU note says the CPU paged (CR0.PG), translated through the page tables at CR3.
// As many segments as the file has, in any order. Read with the system's <elf.h>.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/image/byte_source.h"
#include "platform/host/image/image_file.h"

// More segments than this in the first megabyte: not a PC's core (real dumps have a few).
constexpr size_t mostSegmentsInImage = 4096;
// More program headers than this (PN_XNUM with a larger count in section header 0): not a
// PC's core either, refused before any is read.
constexpr uint64_t mostProgramHeaders = 65536;

// Fills image (linear 0 up to the end of the last byte any segment holds; holes read as
// FFh) and load's format, view, pieces and holes from the core in source, whose first bytes
// are head. A byte is taken from the first segment in the program header table that
// holds it; bytes past a segment's p_filesz are not in the file. False with the reason:
// not a little-endian core, tables or segments past the end of the data (naming the
// first missing byte), no segment below 10FFF0h.
bool readElfCore(ByteSource& source, const std::vector<uint8_t>& head, std::vector<uint8_t>& image,
                 ImageLoad& load, std::string& error);
