// babybot: a conversation with ぽにちゃん, the babbling baby.
// Arguments are ignored.
#include "personas/baby/script.hpp"
#include "programs/talk.hpp"

int main() { return programs::talk(personas::baby::script); }
