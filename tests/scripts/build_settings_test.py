"""The phone's build settings (programs/android/gradle.properties, quib.*) are the
desktop and web builds' (cmake/BuildSettings.cmake, QUIB_*): the same names,
camel-cased, with the same values, so that no address differs between builds.
"""
import re
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def cmake_settings(text):
    """QUIB_PROMO_LIST_URL "value" ... as {"promoListUrl": "value"}."""
    settings = {}
    for name, value in re.findall(r'^set\(QUIB_(\w+) "([^"]*)" CACHE', text, re.MULTILINE):
        first, *rest = name.lower().split("_")
        settings[first + "".join(word.capitalize() for word in rest)] = value
    return settings


def gradle_settings(text, names):
    """The quib.NAME=value lines for `names`."""
    settings = {}
    for line in text.splitlines():
        key, _, value = line.partition("=")
        if key.startswith("quib.") and key[len("quib."):] in names:
            settings[key[len("quib."):]] = value
    return settings


class BuildSettingsTest(unittest.TestCase):
    def test_the_phone_takes_the_values_the_other_builds_take(self):
        cmake = cmake_settings((ROOT / "cmake/BuildSettings.cmake").read_text())
        self.assertGreater(len(cmake), 0)
        gradle = gradle_settings((ROOT / "programs/android/gradle.properties").read_text(), cmake)
        self.assertEqual(gradle, cmake)

    def test_a_setting_that_differs_is_found(self):
        cmake = cmake_settings('set(QUIB_HOME_PAGE_URL "https://a.example/" CACHE STRING "x")\n')
        self.assertEqual(cmake, {"homePageUrl": "https://a.example/"})
        gradle = gradle_settings("quib.homePageUrl=https://b.example/\nquib.other=1\n", cmake)
        self.assertNotEqual(gradle, cmake)


if __name__ == "__main__":
    unittest.main()
