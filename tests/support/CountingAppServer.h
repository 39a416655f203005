#pragma once
// An application server that counts what goes through it: method calls, data reads and
// applies, so tests and benchmarks can tell how many server round trips a piece of work
// cost. Header-only: benchmarks use it without the test framework.
#include "platform/remote/IAppServer.h"

class CountingAppServer : public IAppServer {
public:
    explicit CountingAppServer(AppServerPtr inner) : m_inner(std::move(inner)) {}

    QVariant call(const QString& method, QVariantList& args) override
    {
        ++m_calls;
        return m_inner->call(method, args);
    }
    DataPacket getData(const DataRequest& request) override
    {
        ++m_reads;
        return m_inner->getData(request);
    }
    ApplyResult applyUpdates(const ApplyRequest& request) override
    {
        ++m_applies;
        return m_inner->applyUpdates(request);
    }

    long long calls() const { return m_calls; }
    long long reads() const { return m_reads; }
    long long applies() const { return m_applies; }
    long long total() const { return m_calls + m_reads + m_applies; }
    void reset() { m_calls = m_reads = m_applies = 0; }

private:
    AppServerPtr m_inner;
    long long m_calls = 0;
    long long m_reads = 0;
    long long m_applies = 0;
};
