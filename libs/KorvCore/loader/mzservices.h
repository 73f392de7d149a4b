#pragma once
// Accessors of the engine services. Each returns the service's function table, binding it from the
// engine library on first use; null when the service could not be bound (the fatal start-up message
// has then been shown). The tables are declared by the engine's headers (korvcore/*.h).

struct mzStringServiceS;
struct mzVariantServiceS;
struct mzVariantArrayServiceS;
struct mzBinaryServiceS;
struct mzDataStreamServiceS;
struct mzLogServiceS;
struct mzPathServiceS;
struct mzEnvServiceS;
struct mzFileServiceS;
struct mzTextStreamServiceS;
struct mzResolverServiceS;

const mzStringServiceS* getStringService();
const mzVariantServiceS* getVariantService();
const mzVariantArrayServiceS* getVariantArrayService();
const mzBinaryServiceS* getBinaryService();
const mzDataStreamServiceS* getDataStreamService();
const mzLogServiceS* getLogService();
const mzPathServiceS* getPathService();
const mzEnvServiceS* getEnvService();
const mzFileServiceS* getFileService();
const mzTextStreamServiceS* getTextStreamService();
const mzResolverServiceS* getResolverService();
