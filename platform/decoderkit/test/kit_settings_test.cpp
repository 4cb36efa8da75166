// The kit's settings: served without a connection, range-checked, with
// defaults for flag 0.
#include <gtest/gtest.h>

#include "barcode_pictures.h"
#include "kit_exports.h"
#include "kit_settings.h"

namespace {

using namespace ce::decoderkit;

// Calls the kit's setters and reads the outcome back through the matching getters, with no
// connection opened at any point. The settings are shared by the whole process, so the fixture
// resets them around each test and a test may rely on starting from the defaults. In the getters
// flag 1 reads the current settings and flag 0 the defaults. The tests cover values that come
// back, values that are refused and leave the old ones in place, masks over many symbologies, and
// the fixed texts.
class KitSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ce::decoderkit::testing::ResetKitSettings(); }
  void TearDown() override { ce::decoderkit::testing::ResetKitSettings(); }
};

TEST_F(KitSettingsTest, SymbologySetupsRoundTripWithoutAConnection) {
  // 9 is not a value any option here is set to, so an output the getter fails to write shows up in
  // the checks below.
  u32 en = 9, ss = 9, fa = 9, ap = 9, rc = 9, oc = 9;
  u16 mn = 0, mx = 0;
  // The one option given as 0 is the third argument, and it comes back as oc, the getter's last
  // option; the lengths 3 and 20 go in last but come out right after the enable.
  ASSERT_EQ(KitSetupCode39(1, 1, 0, 1, 1, 3, 20), 0);
  ASSERT_EQ(KitGetSetupCode39(1, &en, &mn, &mx, &ss, &fa, &ap, &rc, &oc), 0);
  EXPECT_EQ(en, 1u);
  EXPECT_EQ(mn, 3);
  EXPECT_EQ(mx, 20);
  EXPECT_EQ(ss, 1u);
  EXPECT_EQ(fa, 1u);
  EXPECT_EQ(ap, 1u);  // stored as given
  EXPECT_EQ(rc, 1u);
  EXPECT_EQ(oc, 0u);
  // Flag 0 gives the defaults, any other flag 15.
  ASSERT_EQ(KitGetSetupCode39(0, &en, &mn, &mx, &ss, &fa, &ap, &rc, &oc), 0);
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(mx, 48);
  EXPECT_EQ(ss, 0u);
  EXPECT_EQ(KitGetSetupCode39(2, &en, &mn, &mx, &ss, &fa, &ap, &rc, &oc), kResultBadParameter);
  // One null output is enough for a refusal, even with a valid flag.
  EXPECT_EQ(KitGetSetupCode39(1, nullptr, &mn, &mx, &ss, &fa, &ap, &rc, &oc), kResultBadParameter);

  // Argument orders of the setters that reorder their options.
  ASSERT_EQ(KitSetupUPCA(0, 1, 0, 1, 0, 1), 0);  // check, system, add2, add5, request, separate
  u32 u[6];
  ASSERT_EQ(KitGetSetupUPCA(1, &en, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5]), 0);
  // The setter's 0, 1, 0, 1, 0, 1 means system, add5 and separate are on. In the getter's order
  // those are places 5, 4 and 2, hence 0, 0, 1, 0, 1, 1; options passed through unsorted would
  // fail here.
  EXPECT_EQ((std::vector<u32>(u, u + 6)), (std::vector<u32>{0, 0, 1, 0, 1, 1}));  // check, request, separate,
                                                                                  // add2, add5, system
  ASSERT_EQ(KitSetupEAN8(0, 1, 0, 1, 0), 0);  // check, add2, add5, request, separate
  ASSERT_EQ(KitGetSetupEAN8(1, &en, &u[0], &u[1], &u[2], &u[3], &u[4]), 0);
  EXPECT_EQ((std::vector<u32>(u, u + 5)), (std::vector<u32>{0, 1, 0, 1, 0}));  // check, request, separate, add2,
                                                                              // add5
  ASSERT_EQ(KitSetupMSI(5, 30, 1), 0);
  ASSERT_EQ(KitGetSetupMSI(1, &en, &mn, &mx, &oc), 0);
  EXPECT_EQ(mn, 5);
  EXPECT_EQ(mx, 30);
  EXPECT_EQ(oc, 1u);

  // UPC-E0 and UPC-E1 share their options and keep their enables apart.
  u32 e0, e1, x[7];
  ASSERT_EQ(KitSetupUPCE(0, 0, 1, 1, 0, 0, 1), 0);  // check, system, expand, add2, add5, request, separate
  // The mask has a single element set, yet both enables read 1 below: a 0 in the mask given to
  // KitEnableSymbology leaves that symbology as it was and does not disable it.
  const int e1mask[kMaskElements + 65] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  ASSERT_EQ(KitEnableSymbology(e1mask), 0);
  ASSERT_EQ(KitGetSetupUPCE(1, &e0, &e1, &x[0], &x[1], &x[2], &x[3], &x[4], &x[5], &x[6]), 0);
  EXPECT_EQ(e0, 1u);
  EXPECT_EQ(e1, 1u);
  // The three ones are expand, add2 and separate, which the getter gives in places 2 to 4.
  EXPECT_EQ((std::vector<u32>(x, x + 7)), (std::vector<u32>{0, 0, 1, 1, 1, 0, 0}));

  // Composite and its extended form share the lengths.
  ASSERT_EQ(KitSetupCompositeEx(7, 77, 1), 0);
  ASSERT_EQ(KitGetSetupComposite(1, &en, &mn, &mx), 0);
  EXPECT_EQ(mn, 7);
  EXPECT_EQ(mx, 77);
}

TEST_F(KitSettingsTest, OutOfRangeValuesAreRefusedAndChangeNothing) {
  // The setters run while this table is being filled, from top to bottom. The loop afterwards only
  // compares the stored results, so a new row must not depend on a check made there.
  const struct {
    const char* name;
    int result;
  } cases[] = {
      {"option 2", KitSetupCodabar(2, 0, 0, 4, 60)},
      {"min above max", KitSetupCode128(10, 5)},
      {"max above range", KitSetupCode39(0, 0, 0, 0, 0, 1, 49)},
      {"min 0", KitSetupQR(0, 0)},
      {"Mesa option", KitSetupMesa(0, 0, 0, 0, 0, 3)},
      {"OCR font", KitSetupOCR(4, u"", u"", u"", u"", 0)},
      {"OCR direction", KitSetupOCR(1, u"", u"", u"", u"", 4)},
      {"print weight", KitSetPrintWeight(1, 8)},
      {"print weight flag", KitSetPrintWeight(2, 4)},
      {"exposure mode", KitSetExposureMode(3)},
      {"attempt limit 0", KitSetDecodeAttemptLimit(1, 0)},
      {"search limit flag", KitSetSearchTimeLimit(5, 100)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, kResultBadParameter) << c.name;
  u32 en, ss, rc, oc;
  u16 mn, mx;
  // The refused calls above tried option 2 and print weight 8; the values read here are still
  // those from the reset, 0 and 4.
  ASSERT_EQ(KitGetSetupCodabar(1, &en, &mn, &mx, &ss, &rc, &oc), 0);
  EXPECT_EQ(ss, 0u);
  u16 weight = 0;
  ASSERT_EQ(KitGetPrintWeight(1, &weight), 0);
  EXPECT_EQ(weight, 4);

  // Centering window edges.
  KitCenteringWindow w{0, 0, 320, 240};
  EXPECT_EQ(KitSetDecodeCenteringWindow(1, &w), 0);
  w = {319, 239, 639, 479};
  EXPECT_EQ(KitSetDecodeCenteringWindow(1, &w), 0);
  // Each window breaks one limit by a single step: left 320, top 240, right 319, bottom 480. The
  // other edges are valid, so the refusal can only come from that one.
  for (KitCenteringWindow bad : {KitCenteringWindow{320, 0, 400, 300}, KitCenteringWindow{0, 240, 400, 300},
                                 KitCenteringWindow{0, 0, 319, 300}, KitCenteringWindow{0, 0, 400, 480}})
    EXPECT_EQ(KitSetDecodeCenteringWindow(1, &bad), kResultBadParameter);
  EXPECT_EQ(KitSetDecodeCenteringWindow(2, &w), kResultBadParameter);
  u32 enable = 0;
  KitCenteringWindow got{};
  // The window read back is the last accepted one, with right edge 639, so none of the refused
  // calls replaced it.
  ASSERT_EQ(KitGetDecodeCenteringWindow(1, &enable, &got), 0);
  EXPECT_EQ(enable, 1u);
  EXPECT_EQ(got.right, 639u);

  KitExposureSettings e{};
  // The record is set as a whole, so it is read first and then changed in one place; the other
  // values stay acceptable.
  ASSERT_EQ(KitGetExposureSettings(&e), 0);
  EXPECT_EQ(e.values[kExposureFrameRate], 30u);
  e.values[kExposureFrameRate] = 31;
  EXPECT_EQ(KitSetExposureSettings(&e), kResultBadParameter);
  // The refused 31 is still in e and would make the next call fail too, so it is replaced before
  // the exposure is changed.
  e.values[kExposureFrameRate] = 15;
  e.values[kExposureMaxExposure] = 750;
  EXPECT_EQ(KitSetExposureSettings(&e), 0);
  KitExposureSettings again{};
  ASSERT_EQ(KitGetExposureSettings(&again), 0);
  EXPECT_EQ(again.values[kExposureMaxExposure], 750u);
}

TEST_F(KitSettingsTest, MasksDefaultsLimitsAndOcr) {
  int all[100];
  ASSERT_EQ(KitDisableSymbologyAll(), 0);
  // Filled with 7 so that a written 0 can be told from an element the getter never touched.
  std::fill(all, all + 100, 7);
  ASSERT_EQ(KitGetSetupAll(1, all), 0);
  for (int i = 0; i < kMaskElements; ++i) EXPECT_EQ(all[i], 0) << i;
  EXPECT_EQ(all[kMaskElements], 7);  // nothing written past element 34

  int mask[100] = {};
  mask[kCode39] = 1;
  mask[kQr] = 1;
  ASSERT_EQ(KitEnableSymbology(mask), 0);
  // Lengths 2 to 10 differ from the default 1 to 48, which makes the return to the default visible
  // below.
  ASSERT_EQ(KitSetupCode39(1, 0, 0, 0, 0, 2, 10), 0);
  ASSERT_EQ(KitGetSetupAll(1, all), 0);
  EXPECT_EQ(all[kCode39], 1);
  EXPECT_EQ(all[kQr], 1);
  EXPECT_EQ(all[kAztec], 0);
  // Cleared so that the mask names Code 39 alone when it goes to KitDefaultSymbology.
  mask[kQr] = 0;
  ASSERT_EQ(KitDefaultSymbology(mask), 0);  // Code 39 back to its whole default
  u32 en, ss, fa, ap, rc, oc;
  u16 mn, mx;
  ASSERT_EQ(KitGetSetupCode39(1, &en, &mn, &mx, &ss, &fa, &ap, &rc, &oc), 0);
  EXPECT_EQ(en, 1u);
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(ss, 0u);
  ASSERT_EQ(KitGetSetupAll(0, all), 0);  // the default enables
  EXPECT_EQ(all[kQr], 1);
  EXPECT_EQ(all[kCode11], 0);
  EXPECT_EQ(KitEnableSymbology(nullptr), kResultBadParameter);

  u16 limit = 0;
  ASSERT_EQ(KitSetDecodeAttemptLimit(1, 700), 0);
  ASSERT_EQ(KitSetSearchTimeLimit(1, 600), 0);
  ASSERT_EQ(KitGetDecodeAttemptLimit(1, &limit), 0);
  EXPECT_EQ(limit, 700);
  ASSERT_EQ(KitGetSearchTimeLimit(1, &limit), 0);
  EXPECT_EQ(limit, 600);
  // With flag 0 the second argument does not become the limit; the getter gives the default
  // afterwards.
  ASSERT_EQ(KitSetSearchTimeLimit(0, 0), 0);  // back to the default
  ASSERT_EQ(KitGetSearchTimeLimit(1, &limit), 0);
  EXPECT_EQ(limit, DefaultSettings().search_limit);

  // OCR: limits of 511 and 59 characters, null strings taken as empty.
  const std::u16string tmpl(511, u'd'), too_long(512, u'd'), group(59, u'9');
  ASSERT_EQ(KitSetupOCR(2, tmpl.c_str(), group.c_str(), nullptr, u"0123456789X", 1), 0);
  // This call and the next are one character over the limit. Their other texts are null or empty,
  // so if either were partly stored, the texts read back below would be lost.
  EXPECT_EQ(KitSetupOCR(2, too_long.c_str(), nullptr, nullptr, nullptr, 1), kResultBadParameter);
  EXPECT_EQ(KitSetupOCR(2, u"", (group + u"9").c_str(), nullptr, nullptr, 1), kResultBadParameter);
  u32 font = 0, direction = 0;
  // Each buffer has room for the longest text and its terminating null: 511 + 1 and 59 + 1.
  char16_t t[512], g[60], h[60], c[60];
  // The third text was set from a null pointer. With a character placed here, the check for an
  // empty string passes only if the getter writes the terminator.
  h[0] = u'x';
  ASSERT_EQ(KitGetSetupOCR(1, &font, t, g, h, c, &direction), 0);
  EXPECT_EQ(font, 2u);
  EXPECT_EQ(direction, 1u);
  EXPECT_EQ(std::u16string(t), tmpl);
  EXPECT_EQ(std::u16string(g), group);
  EXPECT_EQ(std::u16string(h), u"");
  EXPECT_EQ(std::u16string(c), u"0123456789X");
}

TEST_F(KitSettingsTest, TextsAndRevision) {
  char16_t text[64];
  // A code without a message still fills the buffer, with "Undefined Error.", while the result
  // says it is not supported. Callers can therefore show the text whatever the result; codes 5, 16
  // and -3 cover gaps and a negative number.
  const struct {
    int code;
    const char16_t* text;
    int result;
  } cases[] = {
      {0, u"Success", 0},
      {5, u"Undefined Error.", kResultNotSupported},
      {14, u"First call waConnect to connect.", 0},
      {4, u"Failed to communicate with the engine device driver.", 0},
      {16, u"Undefined Error.", kResultNotSupported},
      {-3, u"Undefined Error.", kResultNotSupported},
      {22, u"Intell Image size is too large.", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KitGetErrorMessage(text, c.code), c.result) << c.code;
    EXPECT_EQ(std::u16string(text), c.text) << c.code;
  }
  EXPECT_EQ(KitGetErrorMessage(nullptr, 0), kResultBadParameter);
  ASSERT_EQ(KitGetAPIRevision(text), 0);
  EXPECT_EQ(std::u16string(text), u"$ProjectRevision: 1.16 $");
  u16 chars = 0;
  ASSERT_EQ(KitGetMaxMessageChars(&chars), 0);
  EXPECT_EQ(chars, 4096);
}

}  // namespace
