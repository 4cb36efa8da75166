// Identity, display rotation and backup-life codes: not handled here yet; they
// answer TRUE.
#include "qms_driver.h"

namespace qmsdrv {

ce::BOOL HandleIdentityCode(QmsDriver&, const QmsRequest&) { return 1; }

}  // namespace qmsdrv
