// Not built yet: the terminal input decoder.
#include "console/terminal/key_decoder.h"
void initDecoder(KeyDecoder& decoder, DecoderSettings settings) { decoder = {}; decoder.settings = settings; }
void feedDecoder(KeyDecoder&, const uint8_t*, size_t, DecodedSink, void*) {}
bool decoderWaiting(const KeyDecoder&) { return false; }
void expireDecoder(KeyDecoder&, DecodedSink, void*) {}
