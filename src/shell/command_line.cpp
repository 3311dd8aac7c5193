// The command line, parsed with CLI11: it checks every value and names what
// it cannot use in one line; the usage text is our own, the same as the
// manual page's synopsis.
#include "shell/command_line.h"

#include <CLI/CLI.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "exercises/exercise.h"
#include "exercises/focus.h"
#include "shell/stats.h"
#include "platform/mpu401/library_versions.h"

namespace {

// Printed as it stands by --help. CLI11 doesn't generate it, so a new or changed option has to be
// written here as well.
const char USAGE[] =
    "usage: uda [OPTION]...\n"
    "       uda --help | --version\n"
    "       uda stats [--since 7d|30d|YYYY-MM-DD|all] [--exercise NAME]\n"
    "                 [--format table|csv|json]\n"
    "\n"
    "Ear training in a text screen: intervals, chords and melodies to find on a\n"
    "two-octave piano. Without options the full-screen program starts.\n"
    "\n"
    "Subcommands:\n"
    "  stats               what the results file says you miss: per item asked,\n"
    "                      right first time, retries, answer time; confusions;\n"
    "                      the last 14 days ('uda stats --help')\n"
    "\n"
    "Options (each one beats the variable named after it):\n"
    "  --midi SINK         where MIDI goes: synth, port[:NAME], smf:FILE, wav:FILE\n"
    "                      or none (UDA_MIDI)\n"
    "  --midi-in SOURCE    MIDI IN: port[:NAME] or none (UDA_MIDI_IN)\n"
    "  --soundfont FILE    the SoundFont of the synthesizer (UDA_SOUNDFONT)\n"
    "  --mono              a monochrome display (UDA_DISPLAY=mono)\n"
    "  --settings FILE     the settings file to read and write (UDA_SETTINGS)\n"
    "  --results FILE      the results file (UDA_RESULTS)\n"
    "  --midi-answer MODE  notes played at MIDI IN answer: exact, octave or off\n"
    "                      (UDA_MIDI_ANSWER)\n"
    "  --seed N            every exercise run starts from seed N (0 to 4294967295)\n"
    "                      instead of the time of day: the same answers bring the\n"
    "                      same questions again (UDA_SEED)\n"
    "  --focus             ask more often what you miss: each question's item is\n"
    "                      drawn by your results file's history (UDA_FOCUS=1)\n"
    "  -h, --help          this text\n"
    "  -V, --version       the version of UDA and of its libraries\n"
    "\n"
    "Exit status: 0 after ESC on the main screen, 1 when there is no terminal to\n"
    "draw on, 2 for a command line that cannot be used, 255 when no MIDI\n"
    "interface answers, 128+N after signal N.\n"
    "\n"
    "More in the manual page: man 6 uda\n";

// `uda NAME ARGS...` runs NAME's main with argv[0] = NAME.
struct Subcommand {
  const char* name;
  int (*main)(int argc, char** argv);
};
// Names are compared with the first argument only, and a match skips the option parser altogether.
constexpr std::array<Subcommand, 1> SUBCOMMANDS{{{"stats", stats_main}}};

// Returns the exit status, so that a caller can report and leave in one statement.
int usage_error(const std::string& what) {
  std::fprintf(stderr, "uda: %s (try 'uda --help')\n", what.c_str());
  return EXIT_USAGE;
}

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The forms UDA_MIDI and UDA_MIDI_IN take; what a name or file stands for
// is found out when the interface is attached.
std::string check_midi(const std::string& choice) {
  // Like the other check functions, this follows the CLI11 validator convention: an empty string
  // accepts the value, anything else is the error message.
  if (choice == "synth" || choice == "port" || choice == "none") return "";
  for (const char* prefix : {"port:", "smf:", "wav:"}) {
    // Something must follow the colon: "smf:a.mid" passes, a bare "smf:" doesn't, and neither does
    // "synth:x", as synth takes no argument.
    if (starts_with(choice, prefix) && choice.size() > std::strlen(prefix)) return "";
  }
  return choice + " is not one of synth, port[:NAME], smf:FILE, wav:FILE, none";
}

std::string check_midi_in(const std::string& choice) {
  // 5 is the length of "port:", so here too a name must follow the colon.
  if (choice == "port" || choice == "none" || (starts_with(choice, "port:") && choice.size() > 5)) return "";
  return choice + " is not one of port[:NAME], none";
}

std::string check_midi_answer(const std::string& mode) {
  if (mode == "exact" || mode == "octave" || mode == "off") return "";
  return mode + " is not one of exact, octave, off";
}

// A flag, the machine variable it beats, and what its value may be
// (nullptr: anything).
struct VariableOption {
  const char* flag;
  const char* variable;
  const char* value_name;
  std::string (*check)(const std::string& value);
};
// command_line_run keeps the parsed values and options in the order of this table and finds the
// variable to set by the same index.
const VariableOption VARIABLE_OPTIONS[] = {
    {"--midi", "UDA_MIDI", "SINK", check_midi},
    {"--midi-in", "UDA_MIDI_IN", "SOURCE", check_midi_in},
    {"--soundfont", "UDA_SOUNDFONT", "FILE", nullptr},
    {"--settings", "UDA_SETTINGS", "FILE", nullptr},
    {"--results", "UDA_RESULTS", "FILE", nullptr},
    {"--midi-answer", "UDA_MIDI_ANSWER", "MODE", check_midi_answer},
};

// The whole text must be digits. "12x" stops before its end, "-1" and " 1" don't start with a
// digit, and 4294967296 overflows; each of them gives nothing.
std::optional<uint32_t> parse_seed(const std::string& text) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

const char SEED_RANGE[] = " is not a whole number from 0 to 4294967295";

}  // namespace

std::optional<int> command_line_run(int argc, char** argv, const std::string& terminal_library) {
  if (argc > 1) {
    for (const Subcommand& sub : SUBCOMMANDS) {
      // The subcommand's name takes the place of argv[0]: 'uda stats --since 7d' has argc 4 and
      // passes on 3 arguments, starting with "stats".
      if (std::strcmp(argv[1], sub.name) == 0) return sub.main(argc - 1, argv + 1);
    }
  }

  CLI::App app{"uda"};
  // Removes the help flag CLI11 adds by itself. With it in place, adding -h below would clash, and
  // --help would print the generated text instead of USAGE.
  app.set_help_flag();
  bool help = false, version = false, mono = false, focus = false;
  app.add_flag("-h,--help", help);
  app.add_flag("-V,--version", version);
  app.add_flag("--mono", mono);
  app.add_flag("--focus", focus);
  // Gets its full size before the loop because CLI11 keeps a reference to each element until parse
  // fills it; growing the vector later would leave those references dangling.
  std::vector<std::string> values(std::size(VARIABLE_OPTIONS));
  std::vector<CLI::Option*> options;
  for (size_t i = 0; i < std::size(VARIABLE_OPTIONS); ++i) {
    const VariableOption& v = VARIABLE_OPTIONS[i];
    CLI::Option* option = app.add_option(v.flag, values[i])->type_name(v.value_name);
    if (v.check != nullptr) option->check(CLI::Validator(v.check, ""));
    options.push_back(option);
  }
  std::string seed_text;
  // The seed is kept as text, so an empty string can mean that none was given; an empty argument
  // to --seed fails the check.
  CLI::Option* seed_option = app.add_option("--seed", seed_text)->check(CLI::Validator(
      [](const std::string& text) { return parse_seed(text) ? std::string() : text + SEED_RANGE; },
      ""));
  try {
    // Unknown options, stray words and values refused by a check all arrive as ParseError. That
    // includes a subcommand placed after an option, as in 'uda --mono stats'.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return usage_error(e.what());
  }

  // Help and version come before any variable is read, so a bad UDA_SEED or UDA_FOCUS doesn't keep
  // them from printing. With both flags given, help wins.
  if (help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (version) {
    std::printf("uda %s\n%s, %s\n", UDA_VERSION, terminal_library.c_str(),
                pc::sinks::library_versions().c_str());
    return 0;
  }

  const char* seed_variable = std::getenv("UDA_SEED");
  // The variable is looked at only without --seed, so a bad value in it does no harm when the
  // option is there. An empty variable counts as unset.
  if (seed_option->count() == 0 && seed_variable != nullptr && *seed_variable != 0) {
    seed_text = seed_variable;
    if (!parse_seed(seed_text)) return usage_error("UDA_SEED: " + seed_text + SEED_RANGE);
  }
  // The result can be dereferenced unchecked: text from the option has passed the validator, and
  // text from the variable was parsed just above.
  if (!seed_text.empty()) exercise_fix_seed(*parse_seed(seed_text));
  for (size_t i = 0; i < options.size(); ++i) {
    // The final 1 overwrites a value already in the environment, which is how an option beats its
    // variable: with UDA_MIDI=synth set, '--midi none' leaves UDA_MIDI=none. Options not given
    // leave their variables alone.
    if (options[i]->count() > 0) ::setenv(VARIABLE_OPTIONS[i].variable, values[i].c_str(), 1);
  }
  if (mono) ::setenv("UDA_DISPLAY", "mono", 1);
  // Must come before the variable is read below. That way the flag and UDA_FOCUS=1 take the same
  // path, and --focus also replaces a 0 or an unusable value.
  if (focus) ::setenv("UDA_FOCUS", "1", 1);
  const char* focus_variable = std::getenv("UDA_FOCUS");
  // An unset variable becomes an empty text, which like "0" leaves focus off without a message.
  const std::string focus_text = focus_variable != nullptr ? focus_variable : "";
  if (focus_text == "1") {
    focus_enable();
  } else if (!focus_text.empty() && focus_text != "0") {
    return usage_error("UDA_FOCUS: " + focus_text + " is not 0 or 1");
  }
  return std::nullopt;
}
