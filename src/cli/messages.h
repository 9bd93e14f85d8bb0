// The messages of the command line, in the language of the run (`--lang`, else VELOMI_LANG, else
// Swedish): one table per language, UTF-8 for the terminal. A message is a pattern in which {0},
// {1}, ... stand for its arguments and {list} for all of them as a list ("--a, --b and --c").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/language.h"
#include "platform/safe_output.h"
#include "platform/script.h"
#include "storage/view_record.h"

namespace velomi::cli {

enum class CliMessage : std::uint8_t {
  kTryHelp,           // after a command-line mistake
  kUnknownOption,     // {0} the word as given
  kGivenTwice,        // {0} the option
  kNeedsValue,        // {0}
  kTakesNoValue,      // {0}
  kNeedsWholeNumber,  // {0} the option, {1} lowest, {2} highest, {3} the value given
  kNeedsFolder,       // {0}
  kNeedsLanguage,     // {0} the option or VELOMI_LANG, {1} the value given
  kWindowOnly,        // {list} the window options
  kHeadlessOnly,      // {list} the headless options
  kKeysOrKeysFile,
  kUserFolderOrDir,
  kHeadlessNeedsKeys,
  kCannotWorkIn,  // {0} the folder, {1} why
  kUserFolderNeedsHome,
  kCannotReadScript,  // {0} the file, {1} why
  kCannotWrite,       // {0} the file
  kNoWindow,
  kNoWindowInBuild,
  kCannotReadFile,        // {0} the file, quoted
  kCannotReadFileWhy,     // {0} the file, quoted, {1} why
  kCannotWriteIn,         // {0} the folder, quoted, {1} why
  kCannotWriteFileWhy,    // {0} the file, quoted, {1} why
  kNoShippedIn,           // {0} the folder, quoted
  kNotAFolder,            // {0}
  kIsAFolder,             // {0}
  kCannotReadFolder,      // {0}, {1} why
  kEmptyAndNoShipped,     // {0}
  kCannotMakeNoShipped,   // {0}
  kCannotCreateFolder,    // {0}, {1} why
  kCannotCreateFolderIn,  // {0}, {1} why
  kLookedIn,              // {0} the problem, {1} the folders
  kNoPaletteNoShipped,
  kNoPaletteShippedIn,  // {0} the shipped folder
  kPaletteTryHelp,
  kPaletteNeedsAction,
  kPaletteUnknownAction,  // {0}
  kPaletteOutputTwice,    // {0} the action
  kPaletteNeedsFile,      // {0} the action, {1} the option
  kPaletteUnknownOption,  // {0} the action, {1} the option
  kPaletteOneInput,       // {0} the action, {1} the word
  kPaletteNeedsInput,     // {0} the action
  kPaletteNeedsOutput,    // {0} the action
  kPaletteTooShort,       // {0} the file, quoted, {1} its length
  kOutputExists,          // {0} the file, quoted
  kCannotMakePicture,
  kNotToImport,        // {0} the file, quoted
  kTooLarge,           // {0} the file, quoted
  kFileProblemAt,      // {0} the file, quoted, {1} the line, {2} the problem
  kFileProblem,        // {0} the file, quoted, {1} the problem
  kOutputNotMapOrGpl,  // {0} the file, quoted
  kNotWholeNumber,     // {0} the word, quoted
  kOutOfRange,         // {0} the word, quoted, {1} what, {2} lowest, {3} highest
  kColourValue,        // what kOutOfRange reads
  kColumnCount,        // what kOutOfRange reads
  kNotGimpPalette,
  kColumnsNeedsNumber,
  kExpectedThreeNumbers,  // {0} how many were found
  kMoreThan256Colours,
  kNoColours,
  kAbove63,  // {0} the colour, {1} the channel, {2} the value
  kRed,      // a channel of kAbove63
  kGreen,
  kBlue,
  // The picture tools (render, cycle, view, info).
  kRenderUsage,
  kCycleUsage,
  kViewUsage,
  kInfoUsage,
  kNoSuchFile,
  kFolderNotFile,
  kCannotBeRead,
  kNotAReadablePng,   // {0} the file, quoted, {1} why
  kPngCarriesNoView,  // {0} the file, quoted, {1} the chunk's key
  kTooLargeForView,   // {0} the file, quoted, {1} the most bytes
  kNotASavedView,     // {0} the file, quoted, {1} the problem
  kViewChunkTooLong,  // {0} its bytes, {1} the most read
  kViewChunkNul,
  kViewChunkStrayCr,
  kViewChunkLines,      // {0} its lines
  kViewTooFewLines,     // {0} its lines
  kViewLineWhere,       // {0} the line number, {1} its name
  kViewNotWholeNumber,  // {0} where, {1} the line
  kViewNotNumber,       // {0} where, {1} the line
  kViewDrawsNoPicture,  // {0} where, {1} the type
  kViewSideOutOfRange,  // {0} where, {1} the side, {2} the largest
  kLineTitle,           // the names of a view's 13 lines, in their order
  kLineType,
  kLineLeft,
  kLineTop,
  kLineStep,
  kLineInside,
  kLineOutside,
  kLineWidth,
  kLineHeight,
  kLinePalette,
  kLineParamRe,
  kLineParamIm,
  kLineMaxIter,
  kThePalette,            // {0} the file, quoted, {1} why
  kThePaletteShort,       // {0} the file, quoted, {1} its length
  kPngColoursUsed,        // {0} the palette, quoted
  kStartColoursUsed,      // {0} the palette, quoted
  kSizeNeedsForm,         // {0} the option, {1} the largest side, {2} the value given
  kSizeWidthOutOfRange,   // {0} the option, {1} the width, {2} the largest side
  kSizeHeightOutOfRange,  // {0} the option, {1} the height, {2} the largest side
  kNamesAFolder,          // {0} the file, quoted
  kOutputIsAFolder,       // {0} the file, quoted
  kOutputFolderMissing,   // {0} the file, quoted, {1} the folder, quoted
  kNameTooLong,           // {0} the file, quoted
  kCannotMakeFileIn,      // {0} the file, quoted, {1} the folder, quoted, {2} why
  kCannotBeWritten,       // {0} the file, quoted
  kOneViewOnly,           // {0}, {1} the two given
  kOneFileOnly,           // {0}, {1}
  kWhichView,
  kWhichFile,
  kPngOutputMissing,
  kGifOutputMissing,
  kSizeNotForAttractors,  // {0} the view, quoted
  kNoFreeNumber,
  kExistsNeverReplaced,  // {0} the file, quoted
  kExistsOrCannotWrite,  // {0} the file, quoted
  kProgressLeft,         // {0} the time left
  kProgressDone,         // {0} the tool, {1} what was made, {2} seconds, {3} the rate
  kUnitPixels,
  kUnitPoints,
  kUnitFrames,
  kFramesMade,  // {0} the file, {1} frames, {2} width, {3} height
  kInfoTitle,   // the labels of velomi info
  kInfoType,
  kInfoSize,
  kInfoCentre,
  kInfoLeftTop,
  kInfoStep,
  kInfoPlaneSize,
  kInfoMagnification,
  kInfoIterationLimit,
  kInfoInside,
  kInfoOutside,
  kInfoStartValue,
  kInfoConstant,
  kInfoIteration,
  kInfoPlacement,
  kInfoDepth,
  kInfoPrecision,
  kInfoDigits,
  kInfoDrawnBy,
  kInfoPalette,
  kInfoSavedKind,  // after the type's title
  kInfoBuiltInKind,
  kInfoPixels,          // {0} width, {1} height
  kInfoPerPixel,        // {0} the step
  kInfoTimesStartView,  // {0} the magnification
  kInfoNoMagnification,
  kInfoNewtonIteration,
  kInfoOwnPlacement,
  kMethodColour,          // {0} the method, {1} the colour
  kMethodAngle,           // {0} the method
  kMethodIterationCount,  // {0} the method
  kMethodNoPixel,         // {0} the method
  kInfoStepWarning,       // {0} the step as written, {1} digits kept, {2} its digits, {3} digits lost
  // The view files (.velomi).
  kVelomiNeedsInteger,    // {0} the key, {1} lowest, {2} highest
  kVelomiNeedsDecimal,    // {0} the key
  kVelomiNotDecimal,      // {0} the key, {1} the text
  kVelomiNotFinite,       // {0} the key, {1} the text
  kVelomiNeedsText,       // {0} the key
  kVelomiNoCp437,         // {0} the key, {1} the character
  kVelomiNeedsList,       // {0} the key, {1} how many
  kVelomiDrawsNoPicture,  // {0} the type
  kVelomiOutOfRange,      // {0} the key, {1} lowest, {2} highest, {3} the value
  kVelomiNeedsSeconds,
  kVelomiUnknownKey,  // {0} the key
  kVelomiMissingKey,  // {0} the key
  kVelomiIfsNotIfs,   // {0} the type
  kVelomiIsKeyframes,
  kVelomiKeyframeTables,
  kVelomiNonAscii,
  kVelomiNonAsciiLiteral,
  kVelomiNotUtf8,
  kVelomiEscapeNonAscii,
  kViewLosesDigits,  // {0} the view, quoted, {1} what is lost
  kViewLossDigits,   // {0} the number, {1} its digits lost
  kViewLossIfs,
  // Outputs (platform/safe_output.h).
  kOutputNotAFile,  // {0} the file, quoted
  kNoFreeScreenshotName,
  kKeyScriptTooLong,  // {0} the file, {1} the most bytes
  // The deep engine (render --deep, info).
  kInfoDepthValue,      // {0} log10 of the plane width
  kInfoPrecisionValue,  // {0} bits
  kInfoDigitsValue,     // {0} written, {1} needed
  kInfoDrawnByDeep,
  kInfoDrawnByProgram,
  kDeepNotANumber,       // {0} the view, quoted, {1} the field
  kDeepTooManyDigits,    // {0} the view, quoted, {1} the field, {2} the most characters
  kDeepStepNotPositive,  // {0} the view, quoted
  kDeepTooDeep,          // {0} the view, quoted, {1} the deepest exponent
  kDeepTooWide,          // {0} the view, quoted, {1} the field, {2} the widest step, {3} the farthest coordinate
  kDeepLimit,            // {0} the view, quoted, {1} the largest limit
  kDeepSize,             // {0} the view, quoted, {1} the largest side
  kDeepKindOnly,         // {0} the view, quoted
  kNoDeepEngine,
  kLimitNeedsDeep,
  kCheckNeedsDeep,
  kLimitBeyondField,  // {0} the view, quoted, {1} its limit, {2} the field's largest
  kFidLimit,          // {0} the view, quoted, {1} its limit, {2} the field's largest
  kCount,
};

// Text from outside (a file's line, a name, a token) as a message shows it: control bytes (below 32,
// and 127) as '?', so that no file can send the terminal a control sequence. Every argument of
// CliText goes through it.
std::string ShownText(std::string_view text);

// The message in a language, with its arguments put in (each as ShownText shows it).
std::string CliText(Language language, CliMessage message, const std::vector<std::string>& args = {});
// A malformed key script, as the message says it: "key script: ..." (what() in English).
std::string ScriptErrorText(Language language, const ScriptError& error);

// Why a file operation failed, from its errno (full disc, permission, ...): "" for 0.
std::string ErrorReason(Language language, int error);
// Why the output `path` could not be put in place (platform/safe_output.h), naming it, and the exit
// code a tool gives for it in `code`: 2 for a name that is taken or stands for no file and for a
// folder that does not exist, 1 when the file cannot be written (a folder that takes no file, a
// full disc).
std::string OutputProblemText(Language language, const std::string& path, const OutputOutcome& outcome, int& code);

// Why a text is no view, as the message says it.
std::string ViewProblemText(Language language, const ViewProblem& problem);

// The language for the messages of a command line, before its options are read: the value of a
// well-formed --lang among `argv`, else `env` (VELOMI_LANG, null when not set) if it names one,
// else the locale's (LanguageOfEnvironment, platform/language.h). A subcommand reads its own arguments with it.
Language CommandLineLanguage(int argc, char** argv, const char* env);

}  // namespace velomi::cli
