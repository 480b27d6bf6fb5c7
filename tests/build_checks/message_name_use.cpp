// Compiled only by the build checks, against the generated message names.
#include "model/message_ids.h"

#ifdef TESSERA_NAME_WITHOUT_TEXT
int reported = tessera::msg::kTextThatIsNotInTheTable;
#else
int reported = tessera::msg::kRecordBufferFull;
#endif
