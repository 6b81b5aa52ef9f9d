#pragma once
// The BinkleyTerm-style outbound as a tosser fills it for one point:
//   <outbound>/<net 4 hex><node 4 hex>.pnt/0000<point 4 hex>.<flavour>
// with flow files ".hlo" (hold), ".flo" (normal), ".clo" (crash), ".dlo"
// (direct), ".ilo" (immediate) that name files to send, packets ".hut",
// ".out", ".cut", ".dut", ".iut", and the busy flag ".bsy". Hex digits are
// written in lower case; names on disk are matched without regard to case.
//
// A flow file holds one path a line (ended by CR LF or LF), with a prefix
// that says what to do with the file once it has been sent:
//   "^" or "-"  delete it      "#" truncate it to 0 bytes
//   "~"  the line has been handled already (skip it)
//   "!"  a comment             none: leave the file as it is
// Lines that this program does not handle (bundles, file attaches, other
// people's) are not its to remove: a flow file is rewritten with only the
// lines handled taken out, every other byte as it was.
//
// Every path here may lead through links (a sysop's spool moved to another
// disk): they are followed only by the platform's trust rule (a link of
// the door's user, of root or of the owner of its directory), and the paths
// handed back have none left in them.
//
// While this program holds the point's busy flag, a tosser that finds it
// leaves the new packet aside and adds it at its next run (Debian's tosser
// says "node is busy" and retries then): the flag costs no mail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "echo/ftn_address.h"
#include "platform/files/busy_flag.h"

enum class BsoFlavour : uint8_t { immediate, crash, direct, normal, hold };
// In the order mail is taken: the most urgent first.
constexpr BsoFlavour bsoFlavours[] = {BsoFlavour::immediate, BsoFlavour::crash, BsoFlavour::direct,
                                      BsoFlavour::normal, BsoFlavour::hold};

// "<outbound>/0001006e.pnt" for 21:1/110.x (the zone is the outbound's own).
std::string bsoPointDirectory(const std::string& outbound, const FtnAddress& point);
// "0000000a.hlo", "0000000a.flo" ...
std::string bsoFlowFileName(const FtnAddress& point, BsoFlavour flavour);
// "0000000a.hut", "0000000a.out" ...
std::string bsoPacketFileName(const FtnAddress& point, BsoFlavour flavour);
// "0000000a.bsy"
std::string bsoBusyFlagName(const FtnAddress& point);

// What waits for the point in its directory, in the order of bsoFlavours:
// the host paths of its flow files and of its packets. A missing directory
// is nothing waiting (ok). At most `most` entries of the directory are
// looked at.
struct BsoWaiting {
  std::vector<std::string> flowFiles;
  std::vector<std::string> packets;
  bool busyFlagSeen = false;  // a .bsy stood there when listed
  bool empty() const { return flowFiles.empty() && packets.empty(); }
};
uint16_t bsoListWaiting(const std::string& pointDirectory, const FtnAddress& point, BsoWaiting& waiting,
                        std::string& why, std::size_t most = 4096);

// Takes the point's busy flag (see BusyFlag): taken, busy (the tosser or
// another door has it) or failed.
BusyFlag::Take bsoTakeBusy(BusyFlag& flag, const std::string& pointDirectory, const FtnAddress& point,
                           std::string& why);

enum class BsoPrefix : uint8_t {
  none,           // send, leave the file
  deleteAfter,    // "^" or "-"
  truncateAfter,  // "#"
  handled,        // "~"
  comment,        // "!"
  blank,          // an empty line (or only blanks)
};

struct BsoFlowLine {
  std::string raw;   // the line exactly as in the file, its line end included
  BsoPrefix prefix = BsoPrefix::none;
  std::string path;  // the path after the prefix, blanks around it dropped
};

// The lines of a flow file. A last line without a line end is a line too.
std::vector<BsoFlowLine> bsoParseFlowFile(std::string_view bytes);
// The flow file without the lines given (each removes one line with the
// very same raw bytes, the first such not yet removed), every other byte as
// it was.
std::string bsoFlowFileWithout(std::string_view bytes, const std::vector<BsoFlowLine>& handled);

// The most a flow file may hold before it is refused as not one.
constexpr std::size_t bsoLargestFlowFile = std::size_t{1} << 20;
// Reads and parses a flow file (a host path), bounded.
uint16_t bsoReadFlowFile(const std::string& flowFile, std::vector<BsoFlowLine>& lines, std::string& why);
// Rewrites a flow file without the lines handled, reading it again first
// (anything added meanwhile stays), through a new file renamed over it;
// when no line is left that matters (only handled "~" lines, comments and
// blanks), the flow file is removed instead.
uint16_t bsoRemoveFlowLines(const std::string& flowFile, const std::vector<BsoFlowLine>& handled,
                            std::string& why);

// The host path of the file a flow line names: an absolute path as it is,
// a relative one from the flow file's directory. Links on the way are
// followed only where platform's trust rule allows (a link of the door's
// user, of root, or of the owner of its directory); the file itself must be
// a regular file under that name (a link there is refused: access denied).
uint16_t bsoResolveFlowPath(const std::string& flowFile, std::string_view path, std::string& hostPath,
                            std::string& why);
// What a flow line's prefix says to do once its file has been taken:
// delete it, truncate it or leave it (a missing file is fine).
uint16_t bsoFinishFlowFile(const BsoFlowLine& line, const std::string& hostPath, std::string& why);

// Sets a file aside under the same name with ".bad" for its extension
// ("0000000a.hut" -> "0000000a.bad"; "x" -> "x.bad"), or ".bad1" ... when
// that is taken: never over another file. badPath gets the new host path.
uint16_t bsoSetAsideBad(const std::string& hostPath, std::string& badPath, std::string& why);

// Whether a name looks like a packet: "*.pkt" or a ".?ut" packet of the
// outbound (without regard to case). The reader checks the content.
bool bsoIsPacketName(std::string_view path);
