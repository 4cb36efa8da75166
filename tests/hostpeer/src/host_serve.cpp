// The host serving whatever the terminal asks of it.
#include <algorithm>

#include "ce/text.h"
#include "kirp/byte_order.h"
#include "kirp/end_status.h"
#include "kirp/frame.h"
#include "vanto/host_peer.h"

namespace vanto {

namespace {

// '*' and '?' over the whole name, ASCII letters without regard to case.
bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    for (std::size_t i = 0; i <= name.size(); ++i) {
      if (Matches(pattern.substr(1), name.substr(i))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  const bool same = pattern.front() == '?' || ce::CompareNoCaseCp932(pattern.substr(0, 1), name.substr(0, 1)) == 0;
  return same && Matches(pattern.substr(1), name.substr(1));
}

std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> names;
  for (;;) {
    const std::size_t end = list.find("::");
    names.emplace_back(list.substr(0, end));
    if (end == std::string_view::npos) return names;
    list.remove_prefix(end + 2);
  }
}

std::string Text(const Bytes& data, std::size_t from = 0) {
  std::string text(data.begin() + static_cast<std::ptrdiff_t>(std::min(from, data.size())), data.end());
  return text.substr(0, text.find('\0'));
}

}  // namespace

bool HostPeer::ServeOne(const Frame& request, std::optional<std::uint16_t>* end) {
  using namespace kirp;
  if (request.lead != kLeadRequest) {
    error_ = "the terminal sent an answer where a request was due: " + request.Name();
    return false;
  }
  switch (request.kind) {
    case kKindIdGet: {
      const auto answer = PackId(HostIdRecord());
      return Send(0, kKindIdGet, request.sub, Bytes(answer.begin(), answer.end()));
    }
    case kKindTransfer: {
      if (request.sub != kSubTransInfo) break;
      auto received = ReceiveFiles(request);
      if (!received) return false;
      for (auto& f : *received) files[f.name] = std::move(f);
      return true;
    }
    case kKindReceiveList: {
      std::vector<HostFile> matches;
      for (const auto& name : Split(Text(request.data))) {
        for (const auto& [key, file] : files) {
          if (!file.folder && Matches(name, key)) matches.push_back(file);
        }
      }
      served.push_back("R " + Text(request.data));
      if (matches.empty()) return End(kStatusNoFileMatched);
      return SendFiles(matches, 0, {}, end) || end->has_value();
    }
    case kKindAppend: {
      const auto record = UnpackFileInfo(request.data);
      if (!record || !Answer(kKindAppend, kSubFileInfo)) return false;
      auto content = ReceiveFileData(kKindAppend);
      if (!content || !Answer(kKindAppend, kSubFileData)) return false;
      HostFile& target = files[record->name];
      target.name = record->name;
      target.content.insert(target.content.end(), content->begin(), content->end());
      served.push_back("A " + record->name);
      return true;
    }
    case kKindDelete: {
      const std::string names = Text(request.data, 2);
      for (const auto& name : Split(names)) {
        std::erase_if(files, [&](const auto& entry) { return Matches(name, entry.first); });
      }
      served.push_back("D " + std::to_string(request.sub) + " " + names);
      return Answer(kKindDelete, 0);
    }
    case kKindMove: {
      const std::string text = Text(request.data);
      const std::size_t at = text.find("::");
      served.push_back("M " + text);
      if (at != std::string::npos) {
        auto found = files.find(text.substr(0, at));
        if (found != files.end()) {
          HostFile moved = std::move(found->second);
          files.erase(found);
          moved.name = text.substr(at + 2);
          files[moved.name] = std::move(moved);
        }
      }
      return Answer(kKindMove, 0);
    }
    case kKindTimeSet: {
      if (auto time = UnpackTime(request.data)) times_set.push_back(*time);
      return Answer(kKindTimeSet, 0);
    }
    case kKindTimeGet: {
      const auto time = PackTime({6, 8, 2005, 30, 7, 14});
      return Send(0, kKindTimeGet, 0, Bytes(time.begin(), time.end()));
    }
    case kKindFileInfoGet: {
      const std::string name = Text(request.data);
      served.push_back("V " + name);
      auto found = files.find(name);
      if (found == files.end()) return Send(0, kKindFileInfoGet, request.sub, Bytes(25, 0));
      const HostFile& f = found->second;
      return Send(0, kKindFileInfoGet, request.sub,
                  InfoBytes({static_cast<std::uint32_t>(f.content.size()), f.time, f.attributes, f.name}));
    }
    case kKindFileInfoSet:
    case kKindMakeDirectory:
    case kKindDisplayData:
    case kKindBuzzer:
      served.push_back(request.Name());
      return Answer(request.kind, 0);
    case kKindDiskInformation: {
      const auto disk = PackDiskInfo({1000000, 500000, 0});
      return Send(0, kKindDiskInformation, 0, Bytes(disk.begin(), disk.end()));
    }
    case kKindIdleNotice:
      error_ = "the terminal waits for the host's requests";
      return false;
    default:
      break;
  }
  error_ = "the host does not serve " + request.Name();
  return false;
}

std::optional<std::uint16_t> HostPeer::Serve(std::chrono::milliseconds wait) {
  for (;;) {
    auto request = Read(wait);
    if (!request) return std::nullopt;
    if (request->lead == kirp::kLeadRequest && request->kind == kirp::kKindEndIndication) {
      return request->data.size() >= 2 ? static_cast<std::uint16_t>((request->data[1] << 8) | request->data[0]) : 0;
    }
    std::optional<std::uint16_t> end;
    if (!ServeOne(*request, &end)) return std::nullopt;
    if (end) return end;
  }
}

}  // namespace vanto
