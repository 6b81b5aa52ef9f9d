/*
 * Handles a point's outbound directory: its file names, the list of what waits there, and the flow
 * files that name the files to send. Control runs from bsoListWaiting to bsoReadFlowFile, then for
 * each line to bsoResolveFlowPath and, once the file has been dealt with, to bsoFinishFlowFile and
 * bsoRemoveFlowLines. Lines are struck out by their raw text, so a BsoFlowLine must be handed back
 * as it was read. Failures come back as DOS error numbers, with why for the reader.
 */
#include "echo/ftn_outbound.h"

#include "echo/ftn_text.h"
#include "platform/files/dos_file.h"
#include "platform/files/host_files.h"

namespace {
struct FlavourNames {
  BsoFlavour flavour;
  const char* flow;
  const char* packet;
};
// The order counts twice: bsoListWaiting returns its files in it, and namesOf falls back on index
// 3, which has to remain normal.
constexpr FlavourNames flavourNames[] = {
    {BsoFlavour::immediate, "ilo", "iut"}, {BsoFlavour::crash, "clo", "cut"}, {BsoFlavour::direct, "dlo", "dut"},
    {BsoFlavour::normal, "flo", "out"},    {BsoFlavour::hold, "hlo", "hut"},
};

const FlavourNames& namesOf(BsoFlavour flavour) {
  for (const FlavourNames& n : flavourNames) {
    if (n.flavour == flavour) return n;
  }
  return flavourNames[3];
}

std::string hex4(uint16_t v) { return ftnHex(v, 4); }

// Eight hex digits, of which the point fills the last four: point 10 gives "0000000a.".
std::string pointBase(const FtnAddress& point) { return "0000" + hex4(point.point) + "."; }

// A flow line without its line end (LF, or CR LF).
std::string_view content(std::string_view raw) {
  // The LF has to go first, as the CR of a CR LF pair is only then the last character.
  if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  return raw;
}

struct PrefixChar {
  char c;
  BsoPrefix prefix;
};
// "@" says "send and leave the file", which is what no prefix says too.
constexpr PrefixChar prefixChars[] = {
    {'^', BsoPrefix::deleteAfter}, {'-', BsoPrefix::deleteAfter}, {'#', BsoPrefix::truncateAfter},
    {'~', BsoPrefix::handled},     {'!', BsoPrefix::comment},     {'@', BsoPrefix::none},
};

// True for a line that still asks for something. Handled lines, comments and blanks alone do not
// keep a flow file alive.
bool matters(const BsoFlowLine& line) {
  return line.prefix != BsoPrefix::handled && line.prefix != BsoPrefix::comment && line.prefix != BsoPrefix::blank;
}
}  // namespace

// Net and node, four hex digits each: net 1, node 100 gives "00010064.pnt".
std::string bsoPointDirectory(const std::string& outbound, const FtnAddress& point) {
  return dosHostJoin(outbound, hex4(point.net) + hex4(point.node) + ".pnt");
}

std::string bsoFlowFileName(const FtnAddress& point, BsoFlavour flavour) {
  return pointBase(point) + namesOf(flavour).flow;
}

std::string bsoPacketFileName(const FtnAddress& point, BsoFlavour flavour) {
  return pointBase(point) + namesOf(flavour).packet;
}

std::string bsoBusyFlagName(const FtnAddress& point) { return pointBase(point) + "bsy"; }

uint16_t bsoListWaiting(const std::string& pointDirectoryGiven, const FtnAddress& point, BsoWaiting& waiting,
                        std::string& why, std::size_t most) {
  waiting = BsoWaiting{};
  std::string pointDirectory;
  uint16_t err = ftnTrustedPath(pointDirectoryGiven, pointDirectory, why);
  // A directory that does not exist means that nothing waits, not an error, so the reason is
  // cleared as well.
  if (err == dosFileNotFound || err == dosPathNotFound) {
    why.clear();
    return dosOk;
  }
  if (err) return err;
  std::vector<std::string> names;
  err = dosListDirectoryHost(pointDirectory, names, most);
  if (err == dosFileNotFound || err == dosPathNotFound) return dosOk;
  if (err) {
    why = "cannot read the directory " + pointDirectory + " (" + ftnDosErrorText(err) + ")";
    return err;
  }
  const std::string base = pointBase(point);
  // The flavours form the outer loop, so the results are sorted by flavour and not by the
  // directory's order. Names are compared in lower case, but the path keeps the spelling found on
  // disk.
  for (const FlavourNames& flavour : flavourNames) {
    for (const std::string& name : names) {
      const std::string low = ftnLowered(name);
      if (low == base + flavour.flow) waiting.flowFiles.push_back(dosHostJoin(pointDirectory, name));
      if (low == base + flavour.packet) waiting.packets.push_back(dosHostJoin(pointDirectory, name));
    }
  }
  // The flag is only reported; the files are listed all the same, and holding back is up to the
  // caller.
  for (const std::string& name : names) {
    if (ftnLowered(name) == base + "bsy") waiting.busyFlagSeen = true;
  }
  return dosOk;
}

BusyFlag::Take bsoTakeBusy(BusyFlag& flag, const std::string& pointDirectory, const FtnAddress& point,
                           std::string& why) {
  std::string directory;
  if (ftnTrustedPath(pointDirectory, directory, why) != dosOk) return BusyFlag::Take::failed;
  return flag.take(dosHostJoin(directory, bsoBusyFlagName(point)), why);
}

std::vector<BsoFlowLine> bsoParseFlowFile(std::string_view bytes) {
  std::vector<BsoFlowLine> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    // The line end stays in raw, so all raw parts joined give back the file byte for byte.
    // bsoFlowFileWithout relies on this to leave the remaining lines unchanged.
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    BsoFlowLine line;
    line.raw.assign(bytes.substr(pos, end - pos));
    pos = end;
    const std::string_view text = ftnTrimmed(content(line.raw));
    if (text.empty()) {
      line.prefix = BsoPrefix::blank;
    } else {
      std::string_view path = text;
      // Only the first character can be a prefix, and blanks may follow it: "^ /out/a.pkt" gives
      // deleteAfter and "/out/a.pkt". Without a prefix the whole text is the path.
      for (const PrefixChar& p : prefixChars) {
        if (text.front() == p.c) {
          line.prefix = p.prefix;
          path.remove_prefix(1);
          break;
        }
      }
      line.path.assign(ftnTrimmed(path));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string bsoFlowFileWithout(std::string_view bytes, const std::vector<BsoFlowLine>& handled) {
  // Matched by content, not line end: a last line that has gained its line
  // end since it was read is still the same line.
  std::vector<bool> used(handled.size(), false);
  std::string out;
  for (const BsoFlowLine& line : bsoParseFlowFile(bytes)) {
    bool drop = false;
    for (std::size_t i = 0; i < handled.size() && !drop; ++i) {
      // Each handled entry strikes out one line at most: if the same line stands there twice and
      // one was handled, the other stays. The prefix is part of the comparison, so "^/a" does not
      // remove "#/a".
      if (!used[i] && content(handled[i].raw) == content(line.raw)) drop = used[i] = true;
    }
    if (!drop) out += line.raw;
  }
  return out;
}

uint16_t bsoReadFlowFile(const std::string& flowFileGiven, std::vector<BsoFlowLine>& lines, std::string& why) {
  // Emptied first, so that after an error the caller does not go on with lines from an earlier
  // file.
  lines.clear();
  std::string flowFile;
  if (const uint16_t err = ftnTrustedPath(flowFileGiven, flowFile, why)) return err;
  std::string bytes;
  bool tooLarge = false;
  if (const uint16_t err = dosReadFileHost(flowFile, bsoLargestFlowFile, bytes, &tooLarge)) {
    why = tooLarge ? flowFile + " is larger than " + std::to_string(bsoLargestFlowFile) + " bytes"
                   : "cannot read " + flowFile + " (" + ftnDosErrorText(err) + ")";
    return err;
  }
  lines = bsoParseFlowFile(bytes);
  return dosOk;
}

uint16_t bsoRemoveFlowLines(const std::string& flowFileGiven, const std::vector<BsoFlowLine>& handled,
                            std::string& why) {
  why.clear();
  if (handled.empty()) return dosOk;
  std::string flowFile;
  // A flow file that is gone has no lines left to remove, which counts as done.
  if (const uint16_t err = ftnTrustedPath(flowFileGiven, flowFile, why)) {
    if (err != dosFileNotFound) return err;
    why.clear();
    return dosOk;
  }
  DosFile old;
  if (const uint16_t err = old.openReadHost(flowFile)) {
    if (err == dosFileNotFound) return dosOk;
    why = "cannot open " + flowFile + " (" + ftnDosErrorText(err) + ")";
    return err;
  }
  // Noted now because the rewritten file is a new one and would otherwise get default permissions.
  const uint32_t mode = old.mode();
  old.close();
  std::string bytes;
  // The file is read afresh instead of being rebuilt from the caller's lines, so entries added
  // since bsoReadFlowFile are kept.
  if (const uint16_t err = dosReadFileHost(flowFile, bsoLargestFlowFile, bytes)) {
    why = "cannot read " + flowFile + " (" + ftnDosErrorText(err) + ")";
    return err;
  }
  const std::string rest = bsoFlowFileWithout(bytes, handled);
  // None of the handled lines is in the file any more, so it is left untouched.
  if (rest == bytes) return dosOk;
  bool anything = false;
  for (const BsoFlowLine& line : bsoParseFlowFile(rest)) anything = anything || matters(line);
  // With only comments, handled lines and blanks left, the whole file goes, comments included.
  if (!anything) {
    const uint16_t err = dosDeleteHost(flowFile);
    if (err && err != dosFileNotFound) {
      why = "cannot remove " + flowFile + " (" + ftnDosErrorText(err) + ")";
      return err;
    }
    dosSyncDirectoryHost(dosHostDirectory(flowFile));
    return dosOk;
  }
  // The rest goes to a new file with the old one's permissions (the tosser
  // must still be able to add to it), renamed over the old one in one step.
  const std::string temporary = flowFile + "." + std::to_string(platformProcessId()) + ".tmp";
  // A leftover from an earlier process with the same id would make the exclusive create below
  // fail.
  dosDeleteHost(temporary);
  DosFile fresh;
  uint16_t err = fresh.createExclusiveHost(temporary);
  if (!err) err = fresh.write(rest);
  if (!err && mode != 0) err = fresh.setMode(mode);
  // Synced before the rename, so that the flow file's name does not come to stand for bytes that
  // are not on disk yet.
  if (!err) err = fresh.sync();
  if (fresh.isOpen()) {
    // Closed after a failure too, but the first error is the one reported.
    if (const uint16_t closed = fresh.close(); !err) err = closed;
  }
  if (!err) err = dosRenameHost(temporary, flowFile);
  if (err) {
    // The old flow file is still in place when a step up to the rename fails; only the temporary
    // one is removed.
    dosDeleteHost(temporary);
    why = "cannot rewrite " + flowFile + " (" + ftnDosErrorText(err) + ")";
  }
  return err;
}

uint16_t bsoResolveFlowPath(const std::string& flowFile, std::string_view path, std::string& hostPath,
                            std::string& why) {
  why.clear();
  if (path.empty()) {
    why = flowFile + ": a line names no file";
    return dosFileNotFound;
  }
  // A relative path counts from the flow file's own directory: "a.pkt" in
  // /out/00010064.pnt/00000001.ilo means /out/00010064.pnt/a.pkt.
  const std::string whole =
      path.front() == '/' ? std::string(path) : dosHostJoin(dosHostDirectory(flowFile), path);
  // Only the directories on the way may be links. The file itself is taken
  // under its own name or not at all: a bad packet is renamed and a taken
  // one deleted, and through a link either would act on some other file.
  const std::string found = dosHostPath(whole);
  const std::size_t slash = found.rfind('/');
  std::string directory;
  // Only the directory part is resolved here; the last name is put back unresolved, so that a link
  // there shows up as one in the check below.
  uint16_t err = dosTrustedHostPath(slash == std::string::npos ? "." : dosHostDirectory(found), directory, why);
  if (err == dosOk) {
    hostPath = dosHostJoin(directory, slash == std::string::npos ? found : found.substr(slash + 1));
    switch (dosHostEntryKind(hostPath)) {
      case DosEntryKind::regular: break;
      case DosEntryKind::missing: err = dosFileNotFound; break;
      case DosEntryKind::other:
        why = flowFile + ": " + whole + " is not a file of its own (a link, a directory, a FIFO or a device)";
        err = dosAccessDenied;
        break;
    }
  }
  // Fills in a reason where none was given, as for a missing file; a more exact text from above
  // stays.
  if (err && why.empty()) why = flowFile + ": " + whole + " (" + ftnDosErrorText(err) + ")";
  return err;
}

// Carries out what the prefix asks for once a file is done with: delete or truncate. Lines with
// another prefix, or none, leave the file alone and succeed. A file that is already gone counts as
// finished, so the call can be repeated after an interruption.
uint16_t bsoFinishFlowFile(const BsoFlowLine& line, const std::string& hostPathGiven, std::string& why) {
  why.clear();
  if (line.prefix != BsoPrefix::deleteAfter && line.prefix != BsoPrefix::truncateAfter) return dosOk;
  std::string hostPath;
  uint16_t err = ftnTrustedPath(hostPathGiven, hostPath, why);
  if (err == dosFileNotFound) {
    why.clear();
    return dosOk;
  }
  if (err) return err;
  if (line.prefix == BsoPrefix::deleteAfter) {
    err = dosDeleteHost(hostPath);
    if (err == dosFileNotFound) err = dosOk;
    if (err) why = "cannot remove " + hostPath + " (" + ftnDosErrorText(err) + ")";
  } else if (line.prefix == BsoPrefix::truncateAfter) {
    DosFile file;
    err = file.openAppendHost(hostPath);
    if (err == dosFileNotFound) return dosOk;
    if (!err) err = file.truncate(0);
    // The file is closed even when truncating failed, and a close error counts only if nothing
    // failed before it.
    if (file.isOpen()) {
      if (const uint16_t closed = file.close(); !err) err = closed;
    }
    if (err) why = "cannot truncate " + hostPath + " (" + ftnDosErrorText(err) + ")";
  }
  return err;
}

uint16_t bsoSetAsideBad(const std::string& hostPathGiven, std::string& badPath, std::string& why) {
  std::string hostPath;
  if (const uint16_t err = ftnTrustedPath(hostPathGiven, hostPath, why)) return err;
  const std::size_t slash = hostPath.rfind('/');
  const std::size_t dot = hostPath.rfind('.');
  // A dot counts only in the last part of the path: "/in/12ab.pkt" becomes "/in/12ab", while
  // "/v1.2/packet" stays whole.
  const std::string base =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? hostPath.substr(0, dot) : hostPath;
  uint16_t err = dosFileExists;
  // Tries .bad, then .bad1 to .bad99. A link fails on a taken name, so a file set aside earlier is
  // not overwritten.
  for (int n = 0; n < 100 && err == dosFileExists; ++n) {
    badPath = base + ".bad" + (n == 0 ? "" : std::to_string(n));
    err = dosLinkHost(hostPath, badPath);
  }
  // The old name goes only after the link stands, so the file has a name at each moment.
  if (!err) err = dosDeleteHost(hostPath);
  if (err) {
    why = "cannot set " + hostPath + " aside as " + badPath + " (" + ftnDosErrorText(err) + ")";
    return err;
  }
  dosSyncDirectoryHost(dosHostDirectory(hostPath));
  return dosOk;
}

bool bsoIsPacketName(std::string_view path) {
  // The pattern ".?ut" covers the packet endings of all five flavours: iut, cut, dut, out and hut.
  return ftnEndsCaseless(path, ".pkt") || ftnEndsCaseless(path, ".?ut");
}
