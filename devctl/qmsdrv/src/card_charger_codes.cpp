// Card-slot and charger codes: not handled here yet; they answer TRUE.
#include "qms_driver.h"

namespace qmsdrv {

ce::BOOL HandleCardChargerCode(QmsDriver&, const QmsRequest&) { return 1; }

}  // namespace qmsdrv
