#pragma once
// The option-pricing model of the option built-ins (Black-Scholes with a
// dividend rate, normal distribution by Abramowitz-Stegun 26.2.17).
// kind: 0 price, 1 delta, 2 gamma, 3 theta, 4 vega, 5 rho, 6 implied
// volatility (then v is the option's price). o odd: a put; o >= 2: a
// futures option. t days to expiry; i, v, d in percent.

namespace quantcore::runtime {

double optionModel(int kind, int o, double t, double p, double x, double i, double v, double d);

// Upper bound of the implied-volatility iteration; reaching it gives 0.
inline constexpr int kMaxImpliedSteps = 200;

}  // namespace quantcore::runtime
