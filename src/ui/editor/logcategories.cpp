/*
 * Defines the editor's logging category once for every file that includes the header.
 */
#include "ui/editor/logcategories.h"

namespace tivra::ui::editor {

Q_LOGGING_CATEGORY(lcEditor, "tivra.editor")

} // namespace tivra::ui::editor
