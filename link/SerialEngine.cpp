#include "link/SerialEngine.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

namespace SerialEngine {

void Write(SerialPort& port, const QByteArray& command)
{
    ExchangeGuard line;
    for (int attempt = 0; attempt < 4; ++attempt) {
        port.Write(QByteArrayLiteral(";"));
        const qint64 start = Platform::Ticks();
        bool awake = false;
        for (;;) {
            // Wait briefly on the port instead of spinning; what arrives is discarded.
            port.waitForData(2);
            const QByteArray got = port.ReadAll();
            Platform::YieldToNextThread();
            if (got.contains(';')) {
                awake = true;
                break;
            }
            if (Platform::Ticks() - start > 6)
                break;
        }
        if (awake)
            break;
    }
    port.Write(command);
}

} // namespace SerialEngine
