// Run once in the script engine of each form, where "rootObject" is the
// form's root object. Scripts find the objects of the form by name.

function findObject(name)
{
    if (!isDefined(rootObject))
        return null;
    return rootObject.findObjectInAllChildObjects(name);
}
