/*
 * Looks up a presentation form's decomposition by scanning kPresentationForms in order.
 */
#include "platform/base/presentation_forms.h"

namespace plat {

const HebrewDecomposition* FindPresentationForm(char32_t c) {
  for (const HebrewDecomposition& d : kPresentationForms) {
    if (d.key == c) return &d;
  }
  return nullptr;
}

}  // namespace plat
