// SetUpLink: a job's link from the link choice and the settings, and the
// transport object of the chosen link.
#include <optional>

#include "ce/text.h"

#include "kirp/command_line.h"
#include "kirp/irda_transport.h"
#include "kirp/kirp_settings.h"
#include "kirp/lan_transport.h"
#include "kirp/serial_transport.h"

namespace kirp {

namespace {

constexpr std::uint32_t kWaitSettingLimit = 0x8000;  // a wait setting this large or larger stands for the default

// The link that a DEVNM value names, compared without regard to case.
std::optional<std::int16_t> LinkOfDeviceName(const std::string& name) {
  const std::string upper = ce::AsciiUpperCp932(name);
  if (upper.compare(0, 4, "COM1") == 0) return kLinkSerial;
  if (upper.compare(0, 4, "IRDA") == 0) return kLinkIrda;
  if (upper.compare(0, 3, "LAN") == 0) return kLinkLan;
  return std::nullopt;
}

bool RateSuits(std::int16_t link, std::int16_t rate) {
  switch (link) {
    case kLinkIrda: return rate == 96 || rate == 384 || rate == 1152;
    case kLinkSerial: return rate == 96 || rate == 192 || rate == 384 || rate == 576 || rate == 1152;
    default: return true;
  }
}

std::optional<std::int16_t> WaitSetting(int index, std::int16_t fallback) {
  const auto value = ReadNumberSetting(index);
  if (!value) return std::nullopt;
  return *value >= kWaitSettingLimit ? fallback : static_cast<std::int16_t>(*value);
}

// The transport of the chosen link. Every job runs on job 0's link: a LAN
// transport takes job 0's host address and port.
std::unique_ptr<LinkTransport> MakeTransport(const JobTable& table, std::int16_t link) {
  switch (link) {
    case kLinkSerial: return std::make_unique<SerialTransport>();
    case kLinkLan: return std::make_unique<LanTransport>(LanHost{table.jobs[0].lanAddress, table.jobs[0].lanPort});
    default: return std::make_unique<IrdaTransport>(table.link.nineWireOff);
  }
}

}  // namespace

int SetUpLink(JobTable& table) {
  LinkChoice& choice = table.link;
  TransferJob& job = table.jobs[static_cast<std::size_t>(table.count)];
  if (choice.sources & kSourceBaudAndAddress) {
    if (const auto baud = ReadNumberSetting(kSettingBaud)) {
      // A rate no link knows (also one past 16 bits) is refused below.
      const std::uint32_t hundreds = *baud / 100;
      choice.rate = hundreds <= 0x7FFF ? static_cast<std::int16_t>(hundreds) : -1;
    }
    if (const auto address = ReadTextSetting(kSettingAddress)) job.lanAddress = *address;
  }
  if (choice.sources & kSourceDeviceName) {
    if (const auto name = ReadTextSetting(kSettingDeviceName)) {
      if (const auto link = LinkOfDeviceName(*name)) choice.link = *link;
    }
  }
  job.role = choice.role;
  job.link = choice.link;

  int result = 0;
  if (!RateSuits(choice.link, choice.rate)) {
    result = -1;
  } else if (choice.link == kLinkIrda) {
    job.irdaBaud = choice.rate;
  } else if (choice.link == kLinkSerial) {
    job.serialBaud = choice.rate;
  }
  if (choice.link == kLinkLan) {
    const auto port = ReadNumberSetting(kSettingPort);
    job.lanPort = port ? static_cast<std::uint16_t>(*port & 0xFFFF) : kDefaultLanPort;
  }

  if (choice.role == kChoiceRoleWaitNoLimit) {
    (choice.link == kLinkSerial ? job.serialConnectWait
     : choice.link == kLinkLan  ? job.lanConnectWait
                                : job.irdaConnectWait) = 0;
    job.role = kJobRoleWait;
  }
  if (ReadNumberSetting(kSettingDisp) == 1u) job.disp = 1;
  if (const auto wait = WaitSetting(kSettingConnectWait, 60))
    job.irdaConnectWait = job.serialConnectWait = job.lanConnectWait = *wait;
  if (const auto wait = WaitSetting(kSettingReceiveWait, 30))
    job.irdaReceiveWait = job.serialReceiveWait = job.lanReceiveWait = *wait;
  if (const auto wait = WaitSetting(kSettingDisconnectWait, 3))
    job.irdaDisconnectWait = job.serialDisconnectWait = job.lanDisconnectWait = *wait;

  choice.transport = MakeTransport(table, choice.link);
  return result;
}

}  // namespace kirp
