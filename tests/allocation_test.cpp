// Nothing is allocated per turn: the global allocation functions of this
// test binary count (and the C library's malloc family too, where no
// sanitizer stands in for it), and conversations of 10 and of 10,000 turns,
// raw and converted, with both scripts and with them read from persona
// files, allocate the same: nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "terminal/output.hpp"
#include "persona_file/persona_file.hpp"
#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "stream_host.hpp"

namespace {
// Initialised by a constant, so it is ready before any constructor runs and may already allocate.
// It only grows, and the tests compare its value before and after a stretch of code.
std::size_t allocations = 0;
}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__has_feature)
#define COUNT_MALLOC 1
#elif defined(__has_feature)
#if !__has_feature(address_sanitizer)
// The test of the feature stands in an #if of its own, since a compiler without __has_feature
// could not parse the call even behind a defined() on the same line.
#define COUNT_MALLOC 1
#endif
#endif

#ifdef COUNT_MALLOC
// What iconv would allocate goes through these.
extern "C" {
// glibc's own entry points. The replacements below must forward to these, because calling malloc
// from within malloc would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* malloc(std::size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
    ++allocations;
    return __libc_calloc(n, size);
}
// Counted even when the block stays in place or shrinks: a call is what counts, not the bytes.
void* realloc(void* p, std::size_t size)
{
    ++allocations;
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}
#endif

void* operator new(std::size_t size)
{
#ifndef COUNT_MALLOC
    // Counted here only when malloc is not replaced; otherwise the malloc below counts it, and one
    // new would count twice.
    ++allocations;
#endif
    // malloc(0) may return null, which would look like a failure, while new must give a distinct
    // pointer even for size 0.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The allocations made while a conversation of `turns` lines runs.
std::size_t allocations_over(const engine::PersonaScript& script, int turns, bool converted)
{
    // The "n" must come right after the "q": it declines the quit question, so that the
    // conversation goes on to the end of its input.
    const std::string lines[] = {"くそ"_s, "すきだよ"_s, ""_s, "そう"_s, "はい"_s, "ぽにちゃん"_s, "q"_s, "n"_s, "xyz"_s,
                                 std::string(300, 'a')};
    std::string input = "たろう\n"_s;
    for (int i = 0; i < turns; ++i) input += lines[i % 10] + "\n";
    terminal::OutputConverter converter;
    if (converted) converter.open(terminal::TerminalSettings{});
    tests::StreamHost host(input, 34, 56, converted ? &converter : nullptr);
    // Taken after the input is built and the converter is open, so their allocations stay out of
    // the count.
    std::size_t before = allocations;
    int status = engine::run_conversation(script, host);
    host.finish();
    // Read before the expectations, which may allocate themselves, but after finish(), so that the
    // last output is measured too.
    std::size_t made = allocations - before;
    EXPECT_EQ(status, engine::status_end_of_input);
    // A conversation that stopped early would also allocate nothing; at least 8 bytes written for
    // each turn rule that out.
    EXPECT_GT(host.written, static_cast<std::size_t>(turns) * 8);
    return made;
}

// Guards the tests below: a counter that never moved would let them pass. The string of 1000
// characters is too long for the buffer inside std::string.
TEST(Allocation, TheCountSeesAllocations)
{
    std::size_t before = allocations;
    std::string big(1000, 'x');
    EXPECT_GT(allocations, before);
#ifdef COUNT_MALLOC
    before = allocations;
    terminal::Recoder recoder;
    EXPECT_TRUE(recoder.open("EUC-JP"));  // iconv_open allocates
    EXPECT_GT(allocations, before);
#endif
}

TEST(Allocation, TenTurnsAndTenThousandTurnsAllocateAlike)
{
    for (const engine::PersonaScript* script : {&personas::adult::script, &personas::baby::script}) {
        for (bool converted : {false, true}) {
            std::size_t ten = allocations_over(*script, 10, converted);
            std::size_t many = allocations_over(*script, 10'000, converted);
            EXPECT_EQ(ten, many) << "converted " << converted;
            // With the equality above, zero for ten turns means zero for ten thousand as well.
            EXPECT_EQ(ten, 0u) << "converted " << converted;
        }
    }
}

TEST(Allocation, APersonaReadFromAFileAllocatesNothingWhileItTalks)
{
    for (const engine::PersonaScript* builtin : {&personas::adult::script, &personas::baby::script}) {
        persona_file::PersonaFile file;
        // Reading the file may allocate freely, as it happens before allocations_over takes its
        // first count.
        ASSERT_TRUE(file.read(persona_file::file_text(*builtin, "read back")));
        for (bool converted : {false, true}) {
            EXPECT_EQ(allocations_over(file.script(), 10, converted), 0u) << "converted " << converted;
            EXPECT_EQ(allocations_over(file.script(), 10'000, converted), 0u) << "converted " << converted;
        }
    }
}

}  // namespace
