// chatbot: a conversation with りぷ, the cheeky adult persona.
// Arguments are ignored.
#include "personas/adult/script.hpp"
#include "programs/talk.hpp"

int main() { return programs::talk(personas::adult::script); }
