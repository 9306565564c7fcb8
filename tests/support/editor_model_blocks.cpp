// The Shift-Ctrl line commands of the editor model. None is modelled yet, so
// every Shift-Ctrl key leaves the model as it was.
#include "tests/support/editor_model.h"

void modelBlockCommand(EditorModel&, uint8_t) {}
