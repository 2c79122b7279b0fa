// The spectrum transform behind FFT: radix-2 over the series padded to a
// power of two with its edge values.
#include <cmath>
#include <complex>
#include <vector>

namespace quantcore::runtime {
namespace {

constexpr double kPi = 3.1415926535;

void transform(std::vector<std::complex<double>>& z) {
    size_t L = z.size();
    for (size_t i = 1, j = 0; i < L; ++i) {
        size_t bit = L >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(z[i], z[j]);
    }
    for (size_t len = 2; len <= L; len <<= 1) {
        double angle = -2 * kPi / static_cast<double>(len);
        std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < L; i += len) {
            std::complex<double> w(1, 0);
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<double> u = z[i + k], v = z[i + k + len / 2] * w;
                z[i + k] = u + v;
                z[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

}  // namespace

// x: the series, begin its first valid index, count the bar count, n the
// rounded parameter. n <= 0: amplitude spectrum; n > 0: low-pass filter.
void FftTransform(const float* x, float* out, int count, int begin, int n) {
    if (count <= 0 || begin < 0 || begin >= count) return;
    size_t L = 1;
    while (L < static_cast<size_t>(count)) L <<= 1;
    int pad = static_cast<int>((L - count) / 2);
    std::vector<std::complex<double>> z(L);
    for (size_t j = 0; j < L; ++j) {
        int p = static_cast<int>(j);
        float v = p < begin + pad ? x[begin] : p < count + pad ? x[p - pad] : x[count - 1];
        z[j] = {v, 0};
    }
    transform(z);
    if (n <= 0) {
        out[0] = 0;
        for (int j = 1; j < count; ++j)
            out[j] = j < static_cast<int>(L / 2) ? static_cast<float>(std::min(std::abs(z[j]), 1000.0)) : 0.0f;
        return;
    }
    if (n > 1) {
        int c = static_cast<int>(L) / n;
        int m = static_cast<int>(static_cast<double>(L) / 1.025);
        if (c > 0 && c < m)
            for (int j = c; j < m; ++j) z[j] = 0;
    }
    for (auto& v : z) v = std::conj(v);
    transform(z);
    for (int j = 0; j < count; ++j) out[j] = static_cast<float>(std::conj(z[pad + j]).real() / static_cast<double>(L));
}

}  // namespace quantcore::runtime
