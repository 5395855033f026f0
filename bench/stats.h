#pragma once
// Figures of repeated measurements: the median and the spread (the fastest and the slowest
// tenth), printed the same way by every subcommand.
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kivbench {

struct Sample {
    std::vector<double> values;

    void add(double v) { values.push_back(v); }
    double at(double share) const
    {
        if (values.empty())
            return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t i = std::min(v.size() - 1, size_t(std::lround(share * double(v.size() - 1))));
        return v[i];
    }
    double median() const { return at(0.5); }
    double low() const { return at(0.1); }
    double high() const { return at(0.9); }
    double max() const { return at(1.0); }
    // "12.3 (11.9-13.0)": the median, then the 10th and 90th percentiles.
    QString text(int decimals = 1) const
    {
        return QStringLiteral("%1 (%2-%3)")
            .arg(median(), 0, 'f', decimals)
            .arg(low(), 0, 'f', decimals)
            .arg(high(), 0, 'f', decimals);
    }
};

inline QString ratioText(double value, double base)
{
    return base > 0 ? QStringLiteral("%1x").arg(value / base, 0, 'f', 2) : QStringLiteral("-");
}

// Milliseconds of each of `rounds` runs of fn.
template <typename Fn>
Sample timeRounds(int rounds, Fn fn)
{
    Sample s;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        s.add(double(t.nsecsElapsed()) / 1e6);
    }
    return s;
}

} // namespace kivbench
