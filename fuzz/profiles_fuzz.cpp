// Profiles: the first input byte chooses the kind (modulo 3: visualization
// ".visp", terminal ".trmp", predicate ".prdp"); the rest is "in.<ext>" in the
// settings folder. A profile that reads is applied as the commands apply it.
#include <cstddef>
#include <cstdint>

#include "files/profiles.h"
#include "fuzz_project.h"
#include "predicates/predicate_structure.h"
#include "terminals/terminal_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stridula;
  if (size == 0) return 0;
  fuzzing::InputScope scope;
  AppState& st = scope.state();
  const std::string folder = st.GPR.SETDIR.str();
  switch (data[0] % 3) {
    case 0: {
      scope.project().write(folder, "in.visp", data + 1, size - 1);
      TCH ch;
      const ProfileRead r = READCUEP(st, "in.visp", ch);
      if (profileUsable(st.ui(), r, "in.visp") && r == ProfileRead::Read) channelFields(ch);
      break;
    }
    case 1: {
      scope.project().write(folder, "in.trmp", data + 1, size - 1);
      TMH profile;
      const ProfileRead r = READMODP(st, "in.trmp", profile);
      if (profileUsable(st.ui(), r, "in.trmp") && r == ProfileRead::Read) {
        TMH mh;
        MODP2MH(profile, mh);
        headerFields(mh);
      }
      break;
    }
    default: {
      scope.project().write(folder, "in.prdp", data + 1, size - 1);
      TPH profile;
      const ProfileRead r = READPREDP(st, "in.prdp", profile);
      if (profileUsable(st.ui(), r, "in.prdp") && r == ProfileRead::Read) {
        TPH ph;
        INITPH(ph);
        PREDP2PH(profile, ph);
      }
      break;
    }
  }
  return 0;
}
