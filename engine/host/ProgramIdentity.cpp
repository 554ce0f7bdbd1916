/*
 * Finds the id that tells one build of the program from another. On ELF systems ProgramIdentity
 * hands the address of its own code to dl_iterate_phdr, Visit picks the loaded object whose
 * segments contain it, and BuildIdNote reads the id from that object's notes as hex. A web build
 * returns a linked-in constant, other platforms nothing.
 */
#include "engine/host/ProgramIdentity.h"

#include <cstdint>
#include <cstring>
#include <fmt/format.h>

#if defined(__ELF__)
#include <elf.h>
#include <link.h>
#endif

namespace Engine {

#if defined(__ELF__)
namespace {

struct Search {
    std::uintptr_t address = 0; // an address inside the object sought
    std::optional<std::string> id;
};

std::optional<std::string> BuildIdNote(const char* notes, std::size_t size) {
    // Names and descriptors are padded to 4 bytes: a length of 5 takes 8, a length of 4 stays 4.
    constexpr auto align = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
    std::size_t at = 0;
    while (at + sizeof(ElfW(Nhdr)) <= size) {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + at, sizeof header);
        const std::size_t name = at + sizeof header;
        const std::size_t desc = name + align(header.n_namesz);
        const std::size_t next = desc + align(header.n_descsz);
        // A note that claims to reach past the segment ends the walk before its name or id is
        // read.
        if (next > size) {
            break;
        }
        // The name's length of 4 counts the terminating zero of "GNU", which memcmp compares too.
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 &&
            std::memcmp(notes + name, "GNU", 4) == 0 && header.n_descsz > 0) {
            std::string hex;
            for (std::size_t i = 0; i < header.n_descsz; ++i) {
                hex += fmt::format("{:02x}", static_cast<unsigned char>(notes[desc + i]));
            }
            return hex;
        }
        at = next;
    }
    return std::nullopt;
}

int Visit(dl_phdr_info* info, std::size_t, void* data) {
    auto& search = *static_cast<Search*>(data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && search.address >= start &&
            search.address < start + segment.p_memsz) {
            holds = true;
        }
    }
    // Returning 0 lets dl_iterate_phdr go on to the next object; the 1 at the end stops it,
    // whether or not an id was found.
    if (!holds) {
        return 0;
    }
    for (int i = 0; i < info->dlpi_phnum && !search.id; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_NOTE) {
            search.id = BuildIdNote(
                reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr), segment.p_memsz);
        }
    }
    return 1;
}

} // namespace

std::optional<std::string> ProgramIdentity() {
    Search search;
    search.address = reinterpret_cast<std::uintptr_t>(&ProgramIdentity);
    dl_iterate_phdr(Visit, &search);
    return search.id;
}
#elif defined(__EMSCRIPTEN__)
std::optional<std::string> ProgramIdentity() {
    return std::string(kWebBuildIdentity);
}
#else
std::optional<std::string> ProgramIdentity() {
    return std::nullopt;
}
#endif

} // namespace Engine
