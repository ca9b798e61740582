// Drives a libFuzzer entry point without libFuzzer: deterministic pseudo-random inputs,
// so every build exercises the fuzz targets at least a little.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    const long runs = argc > 1 ? std::atol(argv[1]) : 1000;
    std::mt19937 rng(12345);
    std::vector<uint8_t> buf;
    for (long i = 0; i < runs; ++i) {
        buf.resize(rng() % 512);
        for (auto &b : buf)
            b = static_cast<uint8_t>(rng());
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    return 0;
}
