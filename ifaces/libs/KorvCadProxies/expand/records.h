// Expansion into an initializer list of cadMemberRecordS: one record per row (class name, script
// name, argument count, name sent or null). For tests, which compare them with their own rows.
#define CAD_MEMBER(S, Script, Sent, M, R, P) {#S "C", Script, CAD_NARG P, Sent},
