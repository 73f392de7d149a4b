/*
 * Keeps the handler base's constructor and virtual destructor out of line.
 */
#include "KorvMetaApi/metaread/metacom.h"

metaComC::metaComC(const mzComStringC& key) : m_key(key) {}

metaComC::~metaComC() = default;
