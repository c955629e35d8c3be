// Compares two PNG files pixel by pixel: same size, and no more than a small share of
// pixels with a channel further apart than the tolerance (text edges and rounding may
// differ between GL drivers). Prints what it found; exit status 0 when they match.
// Usage: skirmora_image_diff a.png b.png [tolerance 0-255, default 8] [share, default 0.001]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <stb_image.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s a.png b.png [tolerance] [share]\n", argv[0]);
        return 2;
    }
    const int tolerance = argc > 3 ? std::atoi(argv[3]) : 8;
    const double share = argc > 4 ? std::atof(argv[4]) : 0.001;
    int w[2], h[2], n[2];
    std::unique_ptr<unsigned char, void (*)(void*)> image[2] = {{nullptr, stbi_image_free}, {nullptr, stbi_image_free}};
    for (int i = 0; i < 2; ++i) {
        image[i].reset(stbi_load(argv[1 + i], &w[i], &h[i], &n[i], 4));
        if (!image[i]) {
            std::fprintf(stderr, "%s: cannot read the image: %s\n", argv[1 + i], stbi_failure_reason());
            return 1;
        }
    }
    if (w[0] != w[1] || h[0] != h[1]) {
        std::printf("sizes differ: %dx%d and %dx%d\n", w[0], h[0], w[1], h[1]);
        return 1;
    }
    const long pixels = static_cast<long>(w[0]) * h[0];
    long beyond = 0;
    int largest = 0;
    for (long p = 0; p < pixels; ++p) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(image[0].get()[p * 4 + c] - image[1].get()[p * 4 + c]));
        largest = std::max(largest, worst);
        if (worst > tolerance) ++beyond;
    }
    std::printf("%dx%d: %ld pixels differ by more than %d (largest difference %d)\n", w[0], h[0], beyond, tolerance,
                largest);
    return static_cast<double>(beyond) <= share * static_cast<double>(pixels) ? 0 : 1;
}
