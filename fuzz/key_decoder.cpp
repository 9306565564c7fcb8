// Arbitrary terminal bytes, fed in chunks of random sizes: the decoder must
// not crash, must keep its pending bytes inside the buffer, must give only
// events with values a PC keyboard can give, must decode the same however
// the bytes are cut, and must hold nothing after the time-out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/terminal/key_decoder.h"

namespace {

struct Seen {
    DecodedKind kind;
    uint8_t scan, ch, shift;
    uint16_t value;
    bool pasted, pasteStart;
    bool operator==(const Seen&) const = default;
};

void check(const DecodedEvent& event, void* context) {
    switch (event.kind) {
    case DecodedKind::Key:
    case DecodedKind::KittyFlagsReply:
    case DecodedKind::DeviceAttributes:
    case DecodedKind::TerminalId:
    case DecodedKind::ModifyKeysReply:
    case DecodedKind::OtherReply: break;
    default: std::abort();
    }
    if (event.kind == DecodedKind::Key) {
        if (event.shift & ~(SHIFT_RIGHT | SHIFT_LEFT | SHIFT_CTRL | SHIFT_ALT)) std::abort();
        if (event.key.scan > 0xA6) std::abort();  // the highest PC scan code: Alt-pad-Enter
        if (event.key.scan == 0 && event.key.ch < 0x80) std::abort();  // only text outside ASCII has no key
        if (event.value != 0) std::abort();
        if (event.key.pasteStart && !event.key.pasted) std::abort();
    } else if (event.key.scan != 0 || event.key.ch != 0 || event.shift != 0) {
        std::abort();
    }
    static_cast<std::vector<Seen>*>(context)->push_back(
        {event.kind, event.key.scan, event.key.ch, event.shift, event.value, event.key.pasted, event.key.pasteStart});
}

// seed 0: all bytes in one call.
std::vector<Seen> decode(const uint8_t* data, size_t size, DecoderSettings settings, uint32_t seed) {
    KeyDecoder decoder;
    initDecoder(decoder, settings);
    std::vector<Seen> events;
    size_t at = 0;
    while (at < size) {
        size_t chunk = size - at;
        if (seed != 0) {
            seed = seed * 1103515245u + 12345u;
            chunk = 1 + (seed >> 16) % 17;
        }
        if (chunk > size - at) chunk = size - at;
        feedDecoder(decoder, data + at, chunk, check, &events);
        at += chunk;
        if (decoder.pendingLength > sizeof decoder.pending) std::abort();
        if (decoder.pendingLength > 0 && !decoderWaiting(decoder)) std::abort();
    }
    expireDecoder(decoder, check, &events);
    if (decoderWaiting(decoder) || decoder.pendingLength != 0) std::abort();
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the settings and how the rest is cut.
    DecoderSettings settings{.eraseIsCtrlH = (data[0] & 1) != 0, .linuxConsole = (data[0] & 2) != 0,
                             .numericPad = (data[0] & 4) != 0, .rxvtPad = (data[0] & 8) != 0,
                             .padDigitsAsText = (data[0] & 16) != 0};
    uint32_t seed = data[0] | 0x100u;
    std::vector<Seen> inOne = decode(data + 1, size - 1, settings, 0);
    std::vector<Seen> inPieces = decode(data + 1, size - 1, settings, seed);
    if (!(inOne == inPieces)) std::abort();
    return 0;
}
