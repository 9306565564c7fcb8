// Decoding cost per input byte: typed text, a mix of modified keys in every
// protocol, and a long paste.
#include <benchmark/benchmark.h>

#include <string>

#include "console/terminal/key_decoder.h"

namespace {

// Counts events and ignores what they hold; context is the size_t that decodeRepeatedly() passes
// by address.
void countEvent(const DecodedEvent&, void* context) { ++*static_cast<size_t*>(context); }

void decodeRepeatedly(benchmark::State& state, const std::string& bytes) {
    // One decoder serves every iteration, so its state carries over from one pass to the next. The
    // bytes must therefore end on a complete character, sequence or paste.
    KeyDecoder decoder;
    initDecoder(decoder, {});
    size_t events = 0;
    auto data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (auto _ : state) {
        feedDecoder(decoder, data, bytes.size(), countEvent, &events);
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_DecodeText(benchmark::State& state) {
    std::string text;
    while (text.size() < 4096) text += "The quick brown fox jumps over the lazy dog. \xc3\xa9t\xc3\xa9 ";
    // Whole 51-byte phrases are added, giving 4,131 bytes, so the end never splits a two-byte é.
    decodeRepeatedly(state, text);
}
BENCHMARK(BM_DecodeText);

void BM_DecodeKeySequences(benchmark::State& state) {
    std::string keys;
    while (keys.size() < 4096)
        keys += "\x1b[A\x1b[1;5A\x1b[5;5~\x1bOP\x1b[24~\x1b[27;6;78~\x1b[110;6u\x1b[57407;129;56u"
                "\x1b[97:65;2;65u\x1bn\x0e\x1b[110;6:3u";
    decodeRepeatedly(state, keys);
}
BENCHMARK(BM_DecodeKeySequences);

void BM_DecodePaste(benchmark::State& state) {
    // Opens a bracketed paste; the lines that follow count as pasted text until the closing
    // sequence.
    std::string paste = "\x1b[200~";
    while (paste.size() < 65536) paste += "a line of pasted text\r\n";
    // Without this end marker the next pass would begin inside the paste.
    paste += "\x1b[201~";
    decodeRepeatedly(state, paste);
}
BENCHMARK(BM_DecodePaste);

}  // namespace
