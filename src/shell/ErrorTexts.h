// The user's words for the core's error codes: the cause of a failure in
// Russian, to follow the name of what failed ("Не удалось открыть
// конфигурацию «…»: файл не найден"). The core's own English texts are never
// shown for a code this maps.
#pragma once

#include "config/KestaError.h"

#include <QString>

namespace kesta {

QString CauseText(ErrorCode code);

} // namespace kesta
