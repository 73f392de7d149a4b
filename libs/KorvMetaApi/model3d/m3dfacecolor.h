#pragma once
// Face colours of features. A feature's colour is a feature annotation "ANNOTATIONFEAT" (in the
// set "ANNOTATIONSETFEAT" of its "ANNOTATIONSETS") whose "FACD" text is the tree text of a
// classification instance named "SYS_FaceAttributeColor" with the double properties "R", "G"
// and "B". The read and write operations are m3dFeatGenC::getFaceColor and setFaceColor; the
// reader searches every set of the feature by class name and takes the colour only when exactly one
// annotation carries it (the search gives an empty "FACD" to annotations without one).
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

// The name of the colour instance.
inline mzComStringC m3dFaceColorInstanceName() { return mzComStringC("SYS_FaceAttributeColor", -1); }

// Whether the text parses to a tree whose "NAME" is the colour instance's name.
bool m3dIsFaceColorText(const mzComStringC& facd);
