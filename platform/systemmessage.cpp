#include "systemmessage.h"

#include <cstring>

QString ErrnoMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
