// Runs a fuzz target on a fixed number of seeded random inputs (argv[1],
// default 10000), or on the files named after it, so that every build can
// exercise the targets without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc > 2) {
        for (int i = 2; i < argc; ++i) {
            FILE* f = std::fopen(argv[i], "rb");
            if (!f) {
                std::perror(argv[i]);
                return 1;
            }
            std::vector<uint8_t> bytes;
            for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
        return 0;
    }
    long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    std::mt19937_64 random(20261222);
    std::vector<uint8_t> input;
    for (long run = 0; run < runs; ++run) {
        // Mostly short inputs, sometimes long ones; bytes biased towards the
        // ones parsers care about so that structure shows up often.
        size_t size = run % 50 == 0 ? random() % 8192 : random() % 64;
        input.resize(size);
        static const uint8_t interesting[] = {0x1B, '[', ';', '~', 'u', 'O', '0', '1', '2', '7',
                                              0x0D, 0x0A, 0x1A, 0x00, 0x7F, 0xC3, 0xE2, 0x80};
        for (auto& b : input)
            b = random() % 3 == 0 ? interesting[random() % sizeof interesting] : static_cast<uint8_t>(random());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld runs\n", runs);
    return 0;
}
