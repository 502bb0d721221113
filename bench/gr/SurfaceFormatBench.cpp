/*
 * Measures pixel conversion on a 1024 x 1024 image: a 32-bit channel swizzle and a DXT5 decode,
 * with a plain memcpy as the reference. Each benchmark fills its source and allocates its
 * destination before the loop, so only the copy is timed. After the loop a shared helper turns the
 * iteration count into megapixels per second, which makes the three results comparable.
 */
#include "gr/SurfaceFormat.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using gr::SurfaceFormat;

namespace
{

const int SIZE = 1024;

std::vector<unsigned char> randomBytes(size_t n)
{
    // The fixed seed gives the same bytes in each run, so results can be compared between builds.
    std::mt19937 rng(1234);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(rng());
    return v;
}

void setPixelRate(benchmark::State& state)
{
    // One iteration is 1024 * 1024 / 1e6, about 1.05 megapixels; kIsRate then divides the total by
    // the elapsed time. Call it after the loop, when the iteration count is final.
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * SIZE * SIZE / 1e6,
        benchmark::Counter::kIsRate);
}

// The yardstick for the swizzle: copying the same bytes.
void BM_Memcpy1024x1024x4(benchmark::State& state)
{
    std::vector<unsigned char> src = randomBytes(SIZE * SIZE * 4);
    std::vector<unsigned char> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler assume that memory is read here, so it can't drop the writes to dst.
        benchmark::ClobberMemory();
    }
    setPixelRate(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_Memcpy1024x1024x4);

void BM_A8R8G8B8toA8B8G8R8(benchmark::State& state)
{
    std::vector<unsigned char> src = randomBytes(SIZE * SIZE * 4);
    std::vector<unsigned char> dst(src.size());
    const SurfaceFormat to(SurfaceFormat::A8B8G8R8);
    for (auto _ : state) {
        to.copyPixels(dst.data(), SIZE * 4, SurfaceFormat(), nullptr, SurfaceFormat::A8R8G8B8, src.data(), SIZE * 4,
            SurfaceFormat(), nullptr, SIZE, SIZE);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    setPixelRate(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_A8R8G8B8toA8B8G8R8);

void BM_DXT5Decode1024x1024(benchmark::State& state)
{
    // Random bytes serve as input because any 16-byte block is decodable DXT5.
    std::vector<unsigned char> src = randomBytes(SurfaceFormat(SurfaceFormat::DXT5).getMemoryUsage(SIZE, SIZE));
    std::vector<unsigned char> dst(SIZE * SIZE * 4);
    const SurfaceFormat to(SurfaceFormat::A8R8G8B8);
    for (auto _ : state) {
        // The source pitch comes from the format, since compressed data is stored in rows of 4 x 4
        // blocks and not in rows of pixels.
        to.copyPixels(dst.data(), SIZE * 4, SurfaceFormat(), nullptr, SurfaceFormat::DXT5, src.data(),
            SurfaceFormat(SurfaceFormat::DXT5).getPitch(SIZE), SurfaceFormat(), nullptr, SIZE, SIZE);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    setPixelRate(state);
}
BENCHMARK(BM_DXT5Decode1024x1024);

} // namespace
