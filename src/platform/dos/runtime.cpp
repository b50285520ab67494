// What the compiler may call on its own in a freestanding build. String
// instructions, so the optimiser cannot turn these back into calls to themselves.
#include <cstddef>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
    void* d = dst;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void* memset(void* dst, int value, size_t n) {
    void* d = dst;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
    void* d = dst;
    if (d <= src) {
        asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    } else {
        const char* s = static_cast<const char*>(src) + n - 1;
        char* e = static_cast<char*>(dst) + n - 1;
        asm volatile("std\n\trep movsb\n\tcld" : "+D"(e), "+S"(s), "+c"(n) : : "memory");
    }
    return dst;
}

}
