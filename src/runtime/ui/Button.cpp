/*
 * Raises the click from code, but only while interactable.
 */
#include "runtime/ui/Button.h"

namespace zq {

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace zq
