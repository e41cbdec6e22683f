// viewer_model.cpp
// The viewer model's reset and the word numbering of its angle records.
#include "programs/rivelo/viewer_model.hpp"

#include <stdexcept>

namespace rivelo {

float& Angle_Word(Angle_Rec& rec, int32_t word) {
  switch (word) {
    case 1: return rec.Gamma;
    case 2: return rec.Nu;
    case 3: return rec.Omega;
    case 4: return rec.Chi;
    case 5: return rec.Phi;
    case 6: return rec.X;
    case 7: return rec.Y;
    case 8: return rec.Intensity;
    default: break;
  }
  throw std::out_of_range("Angle_Rec has no word " + std::to_string(word));
}

void Clear_Viewer_Model(Viewer_Model_Type& model) {
  Viewer_Model_Type fresh;
  // What the indexing keeps from one file to the next, and where the listing goes.
  fresh.Camera_Constant = model.Camera_Constant;
  fresh.Ang_Tol = model.Ang_Tol;
  fresh.D_Tol = model.D_Tol;
  fresh.Rec_Tol = model.Rec_Tol;
  fresh.Int_Min = model.Int_Min;
  fresh.Int_Max = model.Int_Max;
  fresh.Console = model.Console;
  model = std::move(fresh);
}

}  // namespace rivelo
