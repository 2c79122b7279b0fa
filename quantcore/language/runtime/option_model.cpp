/*
 * Prices one option in closed form and, for kind 6, turns that formula round to find a volatility.
 * The exported function passes kinds other than 6 straight to model, which derives d1 and d2 once
 * and picks a result from them. Kind 6 calls model repeatedly for price and vega, moving a trial
 * volatility until it settles. It keeps no state between calls.
 */
#include "quantcore/language/runtime/option_model.h"

#include <cmath>

namespace quantcore::runtime {
namespace {

constexpr double kTiny = 1.1754944e-38;

double density(double x) { return std::exp(-x * x / 2) / std::sqrt(6.28318530718); }

// The polynomial holds for x >= 0, so a negative x is computed from its absolute value and
// mirrored. At x = 0, k is 1, poly about 1.2533 and density about 0.3989, which gives 0.5.
double cumulative(double x) {
    double k = 1 / (1 + 0.2316419 * std::fabs(x));
    double poly = k * (0.31938153 + k * (-0.356563782 + k * (1.781477937 + k * (-1.821255978 + k * 1.330274429))));
    double v = 1 - density(x) * poly;
    return x >= 0 ? v : 1 - v;
}

double model(int kind, int o, double T, double P, double X, double I, double V, double D) {
    if (V <= kTiny || P <= kTiny) return kTiny;
    // The added day keeps t above zero on the expiry day: T = 0 gives 1/365, so the divisions by
    // st stay defined.
    double t = (T + 1) / 365, r = I / 100, s = V / 100, q;
    if (o < 2) {
        q = D / 100;
    } else {
        P = P * std::exp(r * t);
        q = r;
    }
    bool put = (o % 2) != 0;
    bool dividend = D > kTiny;
    double st = s * std::sqrt(t);
    double d1 = (std::log(P / X) + t * (s * s / 2 + r - q)) / st;
    double d2 = d1 - st;
    double factor = dividend ? std::exp(-q * t) : 1.0;
    double pq = dividend ? std::exp(-q * t) : 1.0;
    double er = std::exp(-r * t);
    switch (kind) {
        case 0: {
            double price = put ? X * er * cumulative(-d2) - P * pq * cumulative(-d1)
                               : P * pq * cumulative(d1) - X * er * cumulative(d2);
            return price < 0 ? 0 : price;
        }
        case 1: return (cumulative(d1) - (put ? 1 : 0)) * factor;
        case 2: return density(d1) / (P * st) * factor;
        case 3: {
            double j = -s * P * density(d1) / (2 * std::sqrt(t)) * factor;
            double v = put ? j + X * r * er * cumulative(-d2) - (dividend ? q * P * cumulative(-d1) * pq : 0)
                           : j - X * r * er * cumulative(d2) + (dividend ? q * P * cumulative(d1) * pq : 0);
            return v / 365;
        }
        case 4: return density(d1) * P * std::sqrt(t) * factor / 90;
        case 5: return put ? t * X * er * cumulative(-d2) / -365 : t * X * er * cumulative(d2) / 365;
        default: return 0;
    }
}

}  // namespace

double optionModel(int kind, int o, double t, double p, double x, double i, double v, double d) {
    if (kind != 6) return model(kind, o, t, p, x, i, v, d);
    double c = v;
    if (c <= kTiny || p <= kTiny) return kTiny;
    double s = 1;
    int steps = 0;
    while (s >= 0 && s <= 5) {
        if (++steps > kMaxImpliedSteps) return 0;
        double price = model(0, o, t, p, x, i, s * 100, d);
        double vega = model(4, o, t, p, x, i, s * 100, d);
        // Written as a negation so that a NaN vega ends the search too.
        if (!(std::fabs(vega) > 0)) return 0;  // a flat price curve: no answer
        double next = (c - price) / (vega * 365) + s;
        if (std::fabs(next - s) <= 0.00001) {
            s = next;
            break;
        }
        s = next;
    }
    // s is a fraction here; leaving the range 0 to 5, or turning NaN, means no answer.
    if (!(s > 0 && s < 5)) return 0;
    return s * 100;
}

}  // namespace quantcore::runtime
