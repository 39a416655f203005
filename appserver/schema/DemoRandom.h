#pragma once
// Small deterministic pseudo-random source (SplitMix64) for demo and benchmark data: the same
// seed gives the same sequence on every platform and library, unlike the distributions of
// <random>. Not for anything secret.
#include <QtGlobal>
#include <QVector>

class DemoRandom {
public:
    explicit DemoRandom(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    qint64 between(qint64 lo, qint64 hi) { return lo + qint64(next() % quint64(hi - lo + 1)); }
    // True with the given probability in percent.
    bool percent(int p) { return between(1, 100) <= p; }
    template <typename T>
    const T& pick(const QVector<T>& items) { return items[between(0, items.size() - 1)]; }

private:
    quint64 m_state;
};
