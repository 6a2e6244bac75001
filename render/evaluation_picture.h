#pragma once
// The precision-recall picture of an evaluated terminal ("Evaluate
// Terminals"): recall on x, precision on y, both 0 .. 1, one point per
// threshold joined in threshold order, the suggested threshold ringed and
// named. Drawn headless; saved as PNG beside the figures.
#include <QImage>
#include <string>
#include <vector>

#include "terminals/evaluation.h"

namespace stridula::render {

QImage precisionRecallPicture(const std::string& terminal, const std::vector<EvaluationRow>& rows, double suggested);

// "Evaluate Terminals" with its picture (registered here because it draws).
void registerEvaluationPictureCommands(CommandRegistry& registry);

}  // namespace stridula::render
