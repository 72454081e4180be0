#pragma once

// The local back end started inside a test process on a free loopback port, in fault mode and
// with cheap password hashing; with `demo`, seeded with the demo shop and its accounts.

#include "devserver/FaultTable.h"
#include "devserver/Server.h"

#include <QString>

#include <memory>
#include <string>

namespace tavel::testing {

class LocalBackEnd {
public:
    explicit LocalBackEnd(bool demo = false) {
        devserver::Options options;
        options.demo = demo;
        options.faults = true;
        options.fastPasswordHashing = true;
        m_server = std::make_unique<devserver::Server>(options);
        m_baseUrl = QStringLiteral("http://localhost:%1").arg(m_server->start());
    }

    ~LocalBackEnd() { m_server->stop(); }

    devserver::Server &server() { return *m_server; }
    const QString &baseUrl() const { return m_baseUrl; }

    /// Makes the back end answer `path` the faulty way until clearFaults().
    void setFault(std::string path, devserver::FaultMode mode, int status = 500,
                  std::string body = {}) {
        devserver::Fault fault;
        fault.path = std::move(path);
        fault.mode = mode;
        fault.status = status;
        fault.body = std::move(body);
        m_server->faults().set(fault);
    }

    void clearFaults() { m_server->faults().clear(); }

private:
    std::unique_ptr<devserver::Server> m_server;
    QString m_baseUrl;
};

} // namespace tavel::testing
