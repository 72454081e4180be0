/*
 * Runs the interface's close_splashscreen command on a one-thread pool, so the hand-over's pause
 * never blocks the GUI thread.
 */
#include "HostCommands.h"

#include "HandOver.h"

namespace tavel::host {

HostCommands::HostCommands(HandOver &handOver, LinkOpener &links, QObject *parent)
    : QObject(parent)
    , m_handOver(handOver)
    , m_links(links) {
    m_pool.setMaxThreadCount(1);
}

HostCommands::~HostCommands() {
    // A queued task still points at m_handOver, so it must finish first.
    m_pool.waitForDone();
}

void HostCommands::closeSplashscreen() {
    HandOver *handOver = &m_handOver;
    m_pool.start([handOver] { handOver->run(); });
}

} // namespace tavel::host
