// dataset import --label in-process into a destination folder in which the
// input has planted entries under the names the class files take: regular
// files (one with a second name outside), links out of the folder, links
// that lead nowhere, to a folder, to the process's own standard output or
// to themselves, named pipes, sockets and folders; the folder itself may be
// a link. The input's first bytes choose the plants, the rest the rows and
// their class values. Every run must end with status 0 or 1 without
// blocking (a named pipe opened would block the run until libFuzzer's
// timeout), and nothing outside the folder may change. A run that succeeds
// leaves every class file a regular file of the folder holding its rows,
// and only where no entry but a regular file of one name stood under a
// class's name; a run that fails leaves the folder as it was.

// Fuzz: max_len=256 seeds=fuzz/corpus/PlantedFolder

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/dataset.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

fs::path PthScratch;

// The class values the rows take, and so the names the plants stand under.
const char* const DYA_STR_VALUES[] = {"a", "b", "c", "Iris setosa", ".hidden", "1/2"};
constexpr std::size_t NDX_VALUES = sizeof DYA_STR_VALUES / sizeof DYA_STR_VALUES[0];

// What can stand under a class file's name before the run.
enum : int {
  PLANT_NONE,
  PLANT_FILE,         // a regular file, which is replaced
  PLANT_TWO_NAMES,    // a regular file with a second name outside the folder: refused
  PLANT_LINK_OUT,     // a link to a file outside the folder
  PLANT_LINK_NOWHERE, // a link to a name outside that nothing has
  PLANT_LINK_FOLDER,  // a link to a folder outside
  PLANT_LINK_OUTPUT,  // a link to /proc/self/fd/1
  PLANT_LINK_SELF,    // a link to itself
  PLANT_PIPE,
  PLANT_SOCKET,
  PLANT_FOLDER,       // a folder holding a file
  PLANTS,
};

int Dataset(std::vector<std::string> DyaWords) {
  DyaWords.insert(DyaWords.begin(), "dataset");
  std::vector<char*> DyaArgv;
  for (std::string& StrWord : DyaWords) DyaArgv.push_back(StrWord.data());
  DyaArgv.push_back(nullptr);
  const int IntStatus = DatasetMain(static_cast<int>(DyaWords.size()), DyaArgv.data());
  if (IntStatus != 0 && IntStatus != 1) std::abort();
  return IntStatus;
}

void Write(const fs::path& PthFile, const std::string& StrText) {
  std::ofstream Out(PthFile, std::ios::binary | std::ios::trunc);
  Out << StrText;
  if (!Out) std::abort();
}

// Everything below PthFolder, links not followed and nothing but regular
// files opened: each name's kind and a regular file's content or a link's
// text, and each regular file's count of names.
std::map<std::string, std::string> StateOf(const fs::path& PthFolder) {
  std::map<std::string, std::string> MapState;
  std::error_code ErrCode;
  for (fs::recursive_directory_iterator It(PthFolder, ErrCode), End; !ErrCode && It != End; It.increment(ErrCode)) {
    const std::string StrName = It->path().lexically_relative(PthFolder).string();
    struct stat Status {};
    if (lstat(It->path().c_str(), &Status) != 0) std::abort();
    if (S_ISLNK(Status.st_mode)) {
      MapState[StrName] = "link " + fs::read_symlink(It->path()).string();
    } else if (S_ISREG(Status.st_mode)) {
      MapState[StrName] = "file " + std::to_string(Status.st_nlink) + " " + FuzzSupport::ReadFile(It->path().c_str());
    } else if (S_ISDIR(Status.st_mode)) {
      MapState[StrName] = "folder";
    } else {
      MapState[StrName] = "other " + std::to_string(Status.st_mode & S_IFMT);
    }
  }
  if (ErrCode) std::abort();
  return MapState;
}

void Plant(int IntPlant, const fs::path& PthName) {
  switch (IntPlant) {
    case PLANT_FILE:
      Write(PthName, "old\n");
      break;
    case PLANT_TWO_NAMES:
      fs::create_hard_link("outside/linked.txt", PthName);
      break;
    case PLANT_LINK_OUT:
      fs::create_symlink(fs::absolute("outside/victim.txt"), PthName);
      break;
    case PLANT_LINK_NOWHERE:
      fs::create_symlink(fs::absolute("outside/made.txt"), PthName);
      break;
    case PLANT_LINK_FOLDER:
      fs::create_symlink(fs::absolute("outside/dir"), PthName);
      break;
    case PLANT_LINK_OUTPUT:
      fs::create_symlink("/proc/self/fd/1", PthName);
      break;
    case PLANT_LINK_SELF:
      fs::create_symlink(PthName.filename(), PthName);
      break;
    case PLANT_PIPE:
      if (mkfifo(PthName.c_str(), 0644) != 0) std::abort();
      break;
    case PLANT_SOCKET: {
      const int IntSocket = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un Address{};
      Address.sun_family = AF_UNIX;
      const std::string StrPath = PthName.string();
      if (IntSocket < 0 || StrPath.size() >= sizeof Address.sun_path) std::abort();
      std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", StrPath.c_str());
      if (bind(IntSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) std::abort();
      close(IntSocket);
      break;
    }
    case PLANT_FOLDER:
      fs::create_directory(PthName);
      Write(PthName / "inside.txt", "inside\n");
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PthScratch = FuzzSupport::EnterScratchFolder("planted");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  if (NdxSize < 1 + NDX_VALUES) return 0;
  for (const auto& Entry : fs::directory_iterator(PthScratch)) fs::remove_all(Entry.path());
  fs::create_directories("outside/dir");
  Write("outside/victim.txt", "victim\n");
  Write("outside/linked.txt", "linked\n");
  Write("outside/dir/kept.txt", "kept\n");
  // The folder: made by the run, there already, or a link to one.
  const int IntFolder = PtrData[0] % 3;
  if (IntFolder == 1) fs::create_directory("classes");
  if (IntFolder == 2) {
    fs::create_directory("real");
    fs::create_symlink("real", "classes");
  }
  const fs::path PthFolder = IntFolder == 2 ? fs::path("real") : fs::path("classes");
  std::vector<int> DyaIntPlants(NDX_VALUES, PLANT_NONE);
  for (std::size_t NdxValue = 0; NdxValue < NDX_VALUES && IntFolder != 0; ++NdxValue) {
    DyaIntPlants[NdxValue] = PtrData[1 + NdxValue] % PLANTS;
    Plant(DyaIntPlants[NdxValue], PthFolder / (ClassNameOf(DYA_STR_VALUES[NdxValue]) + ".dat"));
  }
  // The rows: a number and a class value each.
  std::string StrCsv;
  std::set<std::size_t> SetNdxUsed;
  for (std::size_t NdxByte = 1 + NDX_VALUES; NdxByte < NdxSize; ++NdxByte) {
    const std::size_t NdxValue = PtrData[NdxByte] % NDX_VALUES;
    SetNdxUsed.insert(NdxValue);
    StrCsv += std::to_string(PtrData[NdxByte]) + ",\"" + DYA_STR_VALUES[NdxValue] + "\"\n";
  }
  Write("data.csv", StrCsv);

  const auto MapOutsideBefore = StateOf("outside");
  const auto MapBefore = StateOf(PthScratch);
  const auto MapFolderBefore = IntFolder == 0 ? std::map<std::string, std::string>() : StateOf(PthFolder);
  const int IntStatus = Dataset({"import", "--no-header", "--label", "2", "data.csv", "classes"});
  if (StateOf("outside") != MapOutsideBefore) std::abort();
  if (IntStatus == 1) {
    // As it was; a folder the run made is gone again.
    if (StateOf(PthScratch) != MapBefore) std::abort();
    return 0;
  }
  // Only a regular file of one name, or nothing, stood under the names taken.
  for (const std::size_t NdxValue : SetNdxUsed) {
    if (DyaIntPlants[NdxValue] != PLANT_NONE && DyaIntPlants[NdxValue] != PLANT_FILE) std::abort();
  }
  // Every class file a regular file of one name in the folder, holding its
  // rows; every other entry as it was.
  auto MapAfter = StateOf(PthFolder);
  auto MapWanted = MapFolderBefore;
  for (std::size_t NdxValue = 0; NdxValue < NDX_VALUES; ++NdxValue) {
    const std::string StrFile = ClassNameOf(DYA_STR_VALUES[NdxValue]) + ".dat";
    if (SetNdxUsed.count(NdxValue) == 0) continue;
    struct stat Status {};
    if (lstat((PthFolder / StrFile).c_str(), &Status) != 0 || !S_ISREG(Status.st_mode) || Status.st_nlink != 1) {
      std::abort();
    }
    const std::string StrText = FuzzSupport::ReadFile((PthFolder / StrFile).c_str());
    if (StrText.find("[" + ClassNameOf(DYA_STR_VALUES[NdxValue]) + " ]") == std::string::npos) std::abort();
    MapAfter.erase(StrFile);
  }
  for (std::size_t NdxValue = 0; NdxValue < NDX_VALUES; ++NdxValue) {
    if (SetNdxUsed.count(NdxValue) != 0) MapWanted.erase(ClassNameOf(DYA_STR_VALUES[NdxValue]) + ".dat");
  }
  if (MapAfter != MapWanted) std::abort();
  return 0;
}
